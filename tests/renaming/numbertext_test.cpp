#include "renaming/numbertext.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvolin {
namespace {

TEST(NumberText, BlankBeforeZeroAndPositiveMinusBeforeNegative)
{
    EXPECT_EQ(numberText(0), QStringLiteral(" 0"));
    EXPECT_EQ(numberText(7), QStringLiteral(" 7"));
    EXPECT_EQ(numberText(-3), QStringLiteral("-3"));
    EXPECT_EQ(numberText(100000, u" von "), QStringLiteral(" 100000 von "));
    EXPECT_EQ(
        numberText(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(numberText(std::numeric_limits<qint64>::max(), u"!"),
        QStringLiteral(" 9223372036854775807!"));
}

} // namespace
} // namespace tarvolin
