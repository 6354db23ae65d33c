#include "systemend.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace tarvolin {
namespace {

// Written by a signal handler, so lock-free.
std::atomic<bool> requested { false };
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<void (*)()> notifier { nullptr };

constexpr int endSignals[] = { SIGTERM, SIGHUP, SIGINT };

void onSignal(int)
{
    // The code the signal interrupted may be about to read errno.
    const int savedErrno = errno;
    requested.store(true);
    if (void (*notify)() = notifier.load()) {
        notify();
    }
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Calls in progress (a rename, a write of the log) finish instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : endSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

bool systemEndRequested() noexcept
{
    return requested.load();
}

void watchSystemEnd(void (*notify)())
{
    notifier.store(notify);
    setHandler(onSignal);
}

void unwatchSystemEnd()
{
    setHandler(SIG_DFL);
    notifier.store(nullptr);
}

} // namespace tarvolin
