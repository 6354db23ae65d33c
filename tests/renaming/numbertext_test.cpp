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

// Written in place, as the run's caption is: a shorter count leaves nothing of a longer one, and
// a copy taken before keeps what it had.
TEST(NumberText, WrittenInPlaceReplacesTheWholeText)
{
    QString caption;
    setNumberText(caption, 123456, u" von ");
    EXPECT_EQ(caption, QStringLiteral(" 123456 von "));
    const QString shown = caption;
    setNumberText(caption, 7, u" von ");
    EXPECT_EQ(caption, QStringLiteral(" 7 von "));
    EXPECT_EQ(shown, QStringLiteral(" 123456 von "));
    setNumberText(caption, -3);
    EXPECT_EQ(caption, QStringLiteral("-3"));
}

} // namespace
} // namespace tarvolin
