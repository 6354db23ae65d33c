#pragma once

#include "platform/failure.h"

#include <QByteArray>
#include <QIcon>
#include <QListView>
#include <QPersistentModelIndex>

namespace tarvolin {

class FolderModel;

// The folder list's icon of an open folder (the one shown and those above it) or of a closed
// one (its subfolders), from the program's own resources.
QIcon folderIcon(bool open);

// The folder list: the folders from the root down to the one shown, each a step further in,
// then that folder's subfolders one step deeper. A click or Enter on an entry reports it; the
// owner decides whether to enter it.
class DirListBox : public QListView
{
    Q_OBJECT

public:
    explicit DirListBox(QWidget *parent = nullptr);
    ~DirListBox() override;

    // The folder shown, native bytes: the root as "/", every other folder without a separator
    // at its end. Empty until a folder was shown.
    QByteArray path() const { return m_path; }

    // Shows path (with or without a separator at its end) and raises pathChanged once it does.
    // The folder already shown: nothing happens but that the highlight goes back to it. On
    // failure the list stays as it was, its highlight on the folder shown. The folder shown is
    // marked (bold, on a colour of its own) wherever the highlight is.
    Status setPath(const QByteArray &path);

    int count() const;
    // The full path of the entry at index, written as path() writes it.
    QByteArray entryPath(int index) const;
    // The highlighted entry, -1 where there is none.
    int selectedIndex() const;

Q_SIGNALS:
    // The folder shown has changed.
    void pathChanged();
    // The user chose the highlighted entry: a single click, or Enter.
    void entryClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void highlightShown();

    FolderModel *m_model;
    QByteArray m_path;
    // The entry the mouse went down on, entered when the button comes up over it.
    QPersistentModelIndex m_pressed;
};

} // namespace tarvolin
