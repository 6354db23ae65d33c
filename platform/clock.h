#pragma once

namespace tarvolin {

// A moment on the local clock, to the minute.
struct LocalTime
{
    int year = 0;
    int month = 0; // 1 to 12
    int day = 0; // 1 to 31
    int hour = 0; // 0 to 23
    int minute = 0;
};

// The local clock, as a service so that tests can fix the date and time.
class Clock
{
public:
    virtual ~Clock() = default;
    // Current local date and time of day.
    virtual LocalTime localNow() const = 0;
};

class SystemClock final : public Clock
{
public:
    LocalTime localNow() const override;

private:
    // A run asks once a file; the local time changes only from one second to the next.
    mutable long long m_second = -1;
    mutable LocalTime m_local;
};

} // namespace tarvolin
