#include "renaming/numbertext.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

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

// Counts inside a sentence, on every system whatever its locale.
TEST(NumberText, GermanFormPutsADotBetweenTheThousands)
{
    const std::pair<qint64, const char *> rows[] = { { 0, "0" }, { 7, "7" }, { 999, "999" },
        { 1000, "1.000" }, { 20987, "20.987" }, { 1000000, "1.000.000" }, { -1234, "-1.234" } };
    for (const auto &[n, written] : rows) {
        EXPECT_EQ(germanNumber(n), QString::fromUtf8(written)) << n;
    }
    EXPECT_EQ(countedLinks(1), QStringLiteral("1 Verweis"));
    EXPECT_EQ(countedLinks(20987), QStringLiteral("20.987 Verweise"));
    EXPECT_EQ(countedPages(1), QStringLiteral("1 Seite"));
    EXPECT_EQ(countedPages(0), QStringLiteral("0 Seiten"));
}

TEST(NumberText, JournalDatesAsGermanWritesThem)
{
    EXPECT_EQ(germanDate("2027-01-04"), QStringLiteral("04.01.2027"));
    EXPECT_EQ(germanDate("1999-12-31"), QStringLiteral("31.12.1999"));
    // Anything else is shown as it stands.
    EXPECT_EQ(germanDate("gestern"), QStringLiteral("gestern"));
}

} // namespace
} // namespace tarvolin
