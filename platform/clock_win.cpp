/*
 * Asks Windows for the local time on each call, dropping the seconds.
 */
#include "clock.h"

#include <windows.h>

namespace tarvolin {

LocalTime SystemClock::localNow() const
{
    SYSTEMTIME local;
    ::GetLocalTime(&local);
    return LocalTime { local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute };
}

} // namespace tarvolin
