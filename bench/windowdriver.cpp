/*
 * Operates the real main window from code and reads the outcome back from its controls, which are
 * looked up by object name. A run goes through enter, choose and go, after which the counts, the
 * progress text and the box titles can be read. Meanwhile BoxAnswerer watches the application's
 * events and answers message boxes, which would otherwise hold up go for ever. A QApplication must
 * exist before either class is built.
 */
#include "windowdriver.h"

#include "mainwindow/frm2.h"
#include "platform/toolkit/dirlistbox.h"
#include "platform/toolkit/filelistbox.h"
#include "platform/toolkit/sortedlistbox.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <string>

namespace tarvolin::bench {

BoxAnswerer::BoxAnswerer()
{
    // A filter on the application sees the events of its widgets, so boxes are caught without the
    // code that opens them knowing of it.
    qApp->installEventFilter(this);
}

BoxAnswerer::~BoxAnswerer()
{
    qApp->removeEventFilter(this);
}

// Returns false on every path: the event goes on to its receiver, and the box is shown as usual.
bool BoxAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show) {
        return false;
    }
    auto *box = qobject_cast<QMessageBox *>(watched);
    if (!box) {
        return false;
    }
    m_titles.append(box->windowTitle());
    // Answered from the box's own event loop, which runs once the box is up.
    QTimer::singleShot(0, box, [box = QPointer<QMessageBox>(box)] {
        // The box may have been deleted before the timer fires; the pointer is null then.
        if (!box) {
            return;
        }
        // Falls back from the default button to the escape button, and to closing the box where it
        // has neither, so that no box stays open.
        if (QAbstractButton *button = box->defaultButton()) {
            button->click();
        } else if (QAbstractButton *escape = box->escapeButton()) {
            escape->click();
        } else {
            box->close();
        }
    });
    return false;
}

WindowDriver::WindowDriver(const QByteArray &root)
    : m_root(root)
{
    // No separator is added, so root must end in a slash: "/tmp/b/" gives "/tmp/b/home".
    const QByteArray home = root + "home";
    QDir().mkpath(QFile::decodeName(home));
    const QString startFolder = QDir::currentPath();
    // The window is built while home is the current folder, which makes it start there; the former
    // folder is put back straight afterwards.
    QDir::setCurrent(QFile::decodeName(home));
    m_window
        = std::make_unique<frm2>(Umgebung { m_clock, [root] { return Result<QByteArray>(root); } });
    QDir::setCurrent(startFolder);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        throw std::runtime_error("the main window did not come up");
    }
}

WindowDriver::~WindowDriver()
{
    m_window->endBySystem();
}

template <typename T> T *WindowDriver::control(const char *name) const
{
    // The search covers nested children and needs both type and name to match, so a control of
    // another type also ends in the exception. Names are UTF-8 because some hold an "ß".
    T *widget = m_window->findChild<T *>(QString::fromUtf8(name));
    if (!widget) {
        throw std::runtime_error(std::string("the main window has no ") + name);
    }
    return widget;
}

void WindowDriver::enter(const QByteArray &folder)
{
    auto *dir = control<DirListBox>("Dir1");
    // Shows the root afresh, so that its list holds the folder just made.
    if (!dir->setPath(m_root)) {
        throw std::runtime_error("the folder list cannot show " + m_root.toStdString());
    }
    // Entries are compared without a closing slash. The check after the click uses folder as it
    // was passed, so callers must spell it the way the window's state does.
    const QByteArray wanted = folder.endsWith('/') ? folder.chopped(1) : folder;
    for (int k = 0; k < dir->count(); ++k) {
        if (dir->entryPath(k) == wanted) {
            const QModelIndex index = dir->model()->index(k, 0);
            // An entry scrolled out of view has its rectangle outside the viewport, where the
            // click would miss it.
            dir->scrollTo(index);
            QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, dir->visualRect(index).center());
            if (m_window->state().pfad != folder) {
                throw std::runtime_error("the click did not enter " + folder.toStdString());
            }
            settle();
            return;
        }
    }
    throw std::runtime_error("the folder list has no entry for " + folder.toStdString());
}

void WindowDriver::choose(RenameMode mode)
{
    // Each mode has a radio button whose object name equals the enumerator's.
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
// this the paint of the folder just listed would fall into the measured run.
void WindowDriver::settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void WindowDriver::go()
{
    // The click runs the connected slot before it returns. Boxes opened on the way run their own
    // event loops, in which BoxAnswerer's timer fires.
    control<QPushButton>("cmdgo")->click();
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

} // namespace tarvolin::bench
