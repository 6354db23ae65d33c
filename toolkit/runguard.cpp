/*
 * Filters input for the whole application from construction to destruction, swallowing what is
 * bound for widgets of one window.
 */
#include "runguard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tarvolin {
namespace {

bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

RunGuard::RunGuard(QWidget &window)
    : m_window(window)
{
    qApp->installEventFilter(this);
}

RunGuard::~RunGuard()
{
    // Delivers the queued input while the filter still stands; removing the filter first would let
    // it through.
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
}

bool RunGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!isUserInput(event) || !watched->isWidgetType()) {
        return false;
    }
    // A dialog is its own window(), so its input passes even when m_window is its parent.
    return static_cast<QWidget *>(watched)->window() == &m_window;
}

} // namespace tarvolin
