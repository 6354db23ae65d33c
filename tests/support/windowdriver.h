#pragma once

#include "renaming/renameview.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvolin {

class Clock;
class frm2;

namespace test {

// The real main window, shown, driven as a person drives it: a click on a folder's entry, a click
// on an option, a click on "&Go !". Shared by the tests and the benchmark, so it reports what goes
// wrong by throwing std::runtime_error.
class WindowDriver
{
public:
    // Starts the window in startFolder, with programFolder as its program folder (where its log
    // goes), and given folderArgument as the folder on its command line. The working folder stays
    // startFolder until the driver ends.
    WindowDriver(const Clock &clock, const QByteArray &programFolder, const QByteArray &startFolder,
        const QByteArray &folderArgument = {});
    // Ends the window as the system does, then restores the working folder.
    ~WindowDriver();
    WindowDriver(const WindowDriver &) = delete;
    WindowDriver &operator=(const WindowDriver &) = delete;

    frm2 &window() const { return *m_window; }

    // The window's control called name.
    template <typename T> T *control(const char *name) const
    {
        T *widget = asWidget()->findChild<T *>(QString::fromUtf8(name));
        if (!widget) {
            throw std::runtime_error(std::string("the main window has no ") + name);
        }
        return widget;
    }

    // Clicks the folder list's entry for path (with or without its separator at the end).
    void clickFolder(const QByteArray &path);
    // Shows the parent folder afresh, so that its list holds folder even when it was just made,
    // clicks folder's entry and lets the window paint.
    void enter(const QByteArray &folder);
    void choose(RenameMode mode);
    // Presses "&Go !" and returns when the run and its notices are done.
    void go();
    // Returns once the pages of the folder's site are read and the file list tells their
    // references (at once where the folder belongs to no site).
    void waitForSite();

    // What the file list and the failure list hold, and the progress label's text.
    std::vector<QByteArray> files() const;
    std::vector<QByteArray> failures() const;
    qsizetype fileCount() const;
    qsizetype failureCount() const;
    QString progress() const;

private:
    QWidget *asWidget() const;
    void settle();

    QString m_startFolder;
    std::unique_ptr<frm2> m_window;
};

} // namespace test
} // namespace tarvolin
