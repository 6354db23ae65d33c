#pragma once

#include "platform/clock.h"
#include "renaming/renameview.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <memory>

namespace tarvolin {

class frm2;

namespace bench {

// Answers every message box as soon as it is shown, with its default button: "Ja" to the
// question, "OK" to a notice. What the box costs to build and show stays in the measured run;
// only a person's time to read it is left out.
class BoxAnswerer : public QObject
{
public:
    BoxAnswerer();
    ~BoxAnswerer() override;

    // Titles of the boxes answered so far.
    const QStringList &titles() const { return m_titles; }
    void forget() { m_titles.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_titles;
};

// The real main window, shown offscreen, driven as a person drives it: a click on a folder's
// entry, a click on an option, a click on "&Go !".
class WindowDriver
{
public:
    // Starts the window in root's folder home; its program folder, and so its log, is root.
    explicit WindowDriver(const QByteArray &root);
    ~WindowDriver();

    // Enters folder, a subfolder of root, with a click on its entry in the folder list.
    void enter(const QByteArray &folder);
    void choose(RenameMode mode);
    // Presses "&Go !" and returns when the run and its notices are done.
    void go();

    qsizetype fileCount() const;
    qsizetype failureCount() const;
    QString progress() const;
    const QStringList &boxTitles() const { return m_answerer.titles(); }
    void forgetBoxes() { m_answerer.forget(); }

private:
    template <typename T> T *control(const char *name) const;
    void settle();

    QByteArray m_root;
    SystemClock m_clock;
    BoxAnswerer m_answerer;
    std::unique_ptr<frm2> m_window;
};

} // namespace bench
} // namespace tarvolin
