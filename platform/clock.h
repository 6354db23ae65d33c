#pragma once

#include <QDateTime>

namespace tarvolin {

// The local clock, as a service so that tests can fix the date and time.
class Clock
{
public:
    virtual ~Clock() = default;
    // Current local date and time of day.
    virtual QDateTime localNow() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime localNow() const override;
};

} // namespace tarvolin
