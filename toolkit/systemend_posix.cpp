#include "systemend.h"

#include "platform/systemend.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvolin {
namespace {

// A signal handler may do next to nothing: it writes a byte, and the event loop reads it.
int signalPipe[2] = { -1, -1 };

void wakeEventLoop()
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

SystemEnd::SystemEnd(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            char byte;
            [[maybe_unused]] const auto read = ::read(signalPipe[1], &byte, 1);
            Q_EMIT requested();
        });
        watchSystemEnd(wakeEventLoop);
    }
}

SystemEnd::~SystemEnd()
{
    unwatchSystemEnd();
    delete m_notifier;
    for (int &fd : signalPipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

} // namespace tarvolin
