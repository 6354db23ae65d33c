#include "clock.h"

#include <ctime>

namespace tarvolin {

// The C library's conversion: a run logs one row a file, and building a QDateTime for each
// costs more than the row's write.
LocalTime SystemClock::localNow() const
{
    const std::time_t now = std::time(nullptr);
    if (now != m_second) {
        std::tm local = {};
        ::localtime_r(&now, &local);
        m_local = LocalTime { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min };
        m_second = now;
    }
    return m_local;
}

} // namespace tarvolin
