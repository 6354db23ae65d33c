#include "systemend.h"

#include <windows.h>

#include <atomic>

namespace tarvolin {
namespace {

std::atomic<bool> requested { false };
std::atomic<void (*)()> notifier { nullptr };

// Called on a thread of its own. For the ends that do not wait (closing the console, log-off,
// shutdown) the system ends the process when this returns, so it gives the run a moment to finish
// the file in hand and write its log row.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    requested.store(true);
    if (void (*notify)() = notifier.load()) {
        notify();
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        ::Sleep(2000);
    }
    return TRUE;
}

} // namespace

bool systemEndRequested() noexcept
{
    return requested.load();
}

void watchSystemEnd(void (*notify)())
{
    notifier.store(notify);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void unwatchSystemEnd()
{
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    notifier.store(nullptr);
}

} // namespace tarvolin
