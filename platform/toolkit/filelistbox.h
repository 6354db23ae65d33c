#pragma once

#include "platform/failure.h"

#include <QByteArray>
#include <QListView>

namespace tarvolin {

class FileNameModel;

// The file list: the file names of one folder as stored, sorted, hidden files and folders left
// out. It reads the folder only when told to, so renames show once it is read again.
class FileListBox : public QListView
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr);
    ~FileListBox() override;

    // Lists folder and shows it. A folder that cannot be read is still the one set, shown
    // without names, so that refresh() reads that folder and no other. The folder already
    // listed is not read again: that takes refresh().
    Status setFolder(const QByteArray &folder);
    // Reads the folder shown again; on failure keeps what it showed.
    Status refresh();
    // Empties the list; the folder stays set, and the next setFolder reads it.
    void clear();

    QByteArray folder() const { return m_folder; }
    qsizetype count() const;
    // The stored name at k, counted from 0.
    QByteArray name(qsizetype k) const;

private:
    Status list(const QByteArray &folder);

    FileNameModel *m_model;
    QByteArray m_folder;
    bool m_listed = false;
};

} // namespace tarvolin
