#pragma once

#include "platform/clock.h"

namespace tarvolin::test {

// A clock standing still at a time the test chooses.
class FixedClock : public Clock
{
public:
    LocalTime now = { 2026, 3, 7, 9, 5 };
    LocalTime localNow() const override { return now; }
};

} // namespace tarvolin::test
