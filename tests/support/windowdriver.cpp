/*
 * Drives the main window through its own controls, looked up by object name, so that clicks take
 * the same way as a user's. The constructor changes the working folder, then builds and shows the
 * window; clickFolder, enter, choose and go act on it, and files, failures, their counts and
 * progress read what its lists and label hold. The working folder belongs to the whole process, so
 * the driver restores it at the end.
 */
#include "windowdriver.h"

#include "mainwindow/frm2.h"
#include "platform/clock.h"
#include "toolkit/dirlistbox.h"
#include "toolkit/filelistbox.h"
#include "toolkit/sortedlistbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace tarvolin::test {
namespace {

// What a list box holds, through its accessor of one entry.
template <typename Box, typename Entry>
std::vector<QByteArray> entriesOf(const Box &box, Entry (Box::*entry)(qsizetype) const)
{
    std::vector<QByteArray> entries;
    for (qsizetype k = 0; k < box.count(); ++k) {
        // The member pointer lets one loop serve boxes whose accessors have different names, such
        // as name and item.
        entries.push_back((box.*entry)(k));
    }
    return entries;
}

} // namespace

WindowDriver::WindowDriver(const Clock &clock, const QByteArray &programFolder,
    const QByteArray &startFolder, const QByteArray &folderArgument)
    : m_startFolder(QDir::currentPath())
{
    // Comes before the window is built, so that it starts with this working folder.
    if (!QDir::setCurrent(QFile::decodeName(startFolder))) {
        throw std::runtime_error("cannot start in " + startFolder.toStdString());
    }
    m_window = std::make_unique<frm2>(Surroundings { .clock = clock,
        .programFolder = [programFolder] { return Result<QByteArray>(programFolder); },
        .startFolder = folderArgument });
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        // A constructor that throws gets no destructor call, so the window is ended and the folder
        // restored here.
        m_window->endBySystem();
        QDir::setCurrent(m_startFolder);
        throw std::runtime_error("the main window did not come up");
    }
}

WindowDriver::~WindowDriver()
{
    m_window->endBySystem();
    // Destroyed before the folder is restored, so the window's whole life is spent in startFolder.
    m_window.reset();
    QDir::setCurrent(m_startFolder);
}

QWidget *WindowDriver::asWidget() const
{
    return m_window.get();
}

void WindowDriver::clickFolder(const QByteArray &path)
{
    auto *dir = control<DirListBox>("Dir1");
    // Compared without the separator at the end: "/home/a/" becomes "/home/a", while "/" alone is
    // kept.
    const QByteArray wanted = path.endsWith('/') && path.size() > 1 ? path.chopped(1) : path;
    for (int k = 0; k < dir->count(); ++k) {
        if (dir->entryPath(k) == wanted) {
            const QModelIndex index = dir->model()->index(k, 0);
            // An entry scrolled out of sight has its rectangle outside the viewport, where the
            // click would miss it.
            dir->scrollTo(index);
            QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, dir->visualRect(index).center());
            return;
        }
    }
    throw std::runtime_error("the folder list has no entry for " + path.toStdString());
}

void WindowDriver::enter(const QByteArray &folder)
{
    const QByteArray wanted = folder.endsWith('/') ? folder.chopped(1) : folder;
    // For "/tmp/x/new/" wanted is "/tmp/x/new" and parent is "/tmp/x/", which keeps its separator.
    const QByteArray parent = wanted.left(wanted.lastIndexOf('/') + 1);
    if (!control<DirListBox>("Dir1")->setPath(parent)) {
        throw std::runtime_error("the folder list cannot show " + parent.toStdString());
    }
    clickFolder(folder);
    // The comparison is exact, so folder must be spelled just as pfad is.
    if (m_window->state().pfad != folder) {
        throw std::runtime_error("the click did not enter " + folder.toStdString());
    }
    settle();
}

void WindowDriver::choose(RenameMode mode)
{
    switch (mode) {
    case RenameMode::optklein:
        control<QRadioButton>("optklein")->click();
        break;
    case RenameMode::optgroß:
        control<QRadioButton>("optgroß")->click();
        break;
    case RenameMode::optspace:
        control<QRadioButton>("optspace")->click();
        break;
    }
    settle();
}

// A person's next click comes after the window has painted what the last one changed; without
// this the paint of the folder just listed would fall into a measured run.
void WindowDriver::settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void WindowDriver::go()
{
    control<QPushButton>("cmdgo")->click();
}

void WindowDriver::waitForSite()
{
    m_window->waitForSite();
}

std::vector<QByteArray> WindowDriver::files() const
{
    return entriesOf(*control<FileListBox>("filebox"), &FileListBox::name);
}

std::vector<QByteArray> WindowDriver::failures() const
{
    return entriesOf(*control<SortedListBox>("listfehler"), &SortedListBox::item);
}

qsizetype WindowDriver::fileCount() const
{
    return control<FileListBox>("filebox")->count();
}

qsizetype WindowDriver::failureCount() const
{
    return control<SortedListBox>("listfehler")->count();
}

QString WindowDriver::progress() const
{
    return control<QLabel>("xvony")->text();
}

} // namespace tarvolin::test
