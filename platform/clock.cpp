/*
 * Takes the local date and time from Qt on each call.
 */
#include "clock.h"

namespace tarvolin {

QDateTime SystemClock::localNow() const
{
    return QDateTime::currentDateTime();
}

} // namespace tarvolin
