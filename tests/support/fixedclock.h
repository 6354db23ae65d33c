#pragma once

#include "platform/clock.h"

namespace tarvolin::test {

// A clock standing still at a time the test chooses.
class FixedClock : public Clock
{
public:
    QDateTime now = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    QDateTime localNow() const override { return now; }
};

} // namespace tarvolin::test
