/*
 * Checks the conversion of lengths in twips to screen pixels and the choice of the form font. A
 * twip is 1/1440 inch, so the expected value is twips * dpi / 1440, rounded to the nearest pixel
 * with halves going up. Single lengths run as a table of named cases; rectangles and the font have
 * tests of their own.
 */
#include "support/widgettest.h"
#include "toolkit/formmetrics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace tarvolin {
namespace {

struct TwipsCase
{
    const char *name;
    int twips;
    qreal logicalDpi;
    int pixels;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const TwipsCase &c, std::ostream *os)
{
    *os << c.name;
}

class TwipsToPixelsTest : public test::WidgetTest, public testing::WithParamInterface<TwipsCase>
{
};

TEST_P(TwipsToPixelsTest, ScalesWithTheScreen)
{
    const TwipsCase &c = GetParam();
    EXPECT_EQ(twipsToPixels(c.twips, c.logicalDpi), c.pixels);
}

// At 144 dpi, 7425 twips are 742.5 pixels and give 743. At 120 dpi, 375 give 31.25 and so 31,
// while 3645 give 303.75 and so 304.
INSTANTIATE_TEST_SUITE_P(Values, TwipsToPixelsTest,
    testing::Values(TwipsCase { "zero", 0, 96, 0 }, TwipsCase { "one_pixel_at_96", 15, 96, 1 },
        TwipsCase { "one_inch_at_96", 1440, 96, 96 },
        TwipsCase { "info_window_width_at_96", 7425, 96, 495 },
        TwipsCase { "info_window_height_at_96", 4875, 96, 325 },
        TwipsCase { "main_window_width_at_96", 7455, 96, 497 },
        TwipsCase { "one_inch_at_144", 1440, 144, 144 },
        TwipsCase { "info_window_width_at_144_rounds_half_up", 7425, 144, 743 },
        TwipsCase { "button_width_at_120", 1095, 120, 91 },
        TwipsCase { "button_height_at_120_rounds_down", 375, 120, 31 },
        TwipsCase { "text_height_at_120_rounds_up", 3645, 120, 304 },
        TwipsCase { "seven_twips_round_to_nothing", 7, 96, 0 },
        TwipsCase { "eight_twips_round_to_a_pixel", 8, 96, 1 }),
    [](const testing::TestParamInfo<TwipsCase> &info) { return std::string(info.param.name); });

using TwipsToPixels = test::WidgetTest;

TEST_F(TwipsToPixels, ConvertsPositionAndSizeOfARectangle)
{
    // Each of the four numbers is converted by itself: the width 1095 is 91.25 pixels and becomes
    // 91.
    EXPECT_EQ(twipsToPixels(QRect(6120, 4320, 1095, 375), 120), QRect(510, 360, 91, 31));
    EXPECT_EQ(twipsToPixels(QRect(15, 390, 7410, 4470), 96), QRect(1, 26, 494, 298));
}

using FormFont = test::WidgetTest;

TEST_F(FormFont, KeepsSizeAndWeightAndFallsBackToLiberationSans)
{
    const QFont font = formFont(12, QFont::Bold);
    EXPECT_EQ(font.pointSizeF(), 12.0);
    EXPECT_EQ(font.weight(), QFont::Bold);

    // The set-up installs Liberation Sans.
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")));
    const QString expected = QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))
        ? QStringLiteral("MS Sans Serif")
        : QStringLiteral("Liberation Sans");
    // QFontInfo tells the family actually used for drawing, whereas the QFont would only repeat
    // the one requested.
    EXPECT_EQ(QFontInfo(font).family(), expected);
}

} // namespace
} // namespace tarvolin
