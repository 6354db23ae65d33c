/*
 * Checks how longfix() shortens a folder path to fit a limit of 30 characters. Each row of the
 * table gives a path, its separator and the exact text wanted back, and one parameterised test
 * body runs them all. The rows come in two families, drive paths and POSIX paths, so a change to
 * how the root is kept or where the cut falls shows up in both.
 */
#include "mainwindow/longfix.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

struct LongfixCase
{
    // Also becomes the test's name suffix, so it has to be unique in the table and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char *name;
    const char16_t *originaltext;
    char16_t separator;
    // Not always within the limit: when a separator stands directly before the last 24 characters
    // it is kept as well, so "C:\..." (6) plus 25 gives 31.
    const char16_t *expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const LongfixCase &c, std::ostream *os)
{
    *os << c.name;
}

class LongfixTest : public testing::TestWithParam<LongfixCase>
{
};

TEST_P(LongfixTest, ShortensToThirty)
{
    const LongfixCase &c = GetParam();
    const QString original = QString::fromUtf16(c.originaltext);
    // Worked example: "C:\Programme\Grafik\Bilder\Urlaub\" has 34 characters. Its last 24 begin
    // inside "Programme", so the tail starts at the next separator, and "C:\..." plus the 22
    // characters of "\Grafik\Bilder\Urlaub\" gives 28.
    EXPECT_EQ(longfix(original, 30, QChar(c.separator)), QString::fromUtf16(c.expected));
}

// The rows marked "drive" use "\" and drive letters; the "root" rows are POSIX paths, which keep
// their root "/" where a drive path keeps "C:\".
INSTANTIATE_TEST_SUITE_P(Examples, LongfixTest,
    testing::Values(
        LongfixCase { "drive_short_unchanged", u"C:\\Bilder\\", u'\\', u"C:\\Bilder\\" },
        LongfixCase { "drive_exactly_thirty_unchanged", u"C:\\Programme\\Grafik\\Urlaub\\23\\",
            u'\\', u"C:\\Programme\\Grafik\\Urlaub\\23\\" },
        LongfixCase { "drive_cut_at_separator", u"C:\\Programme\\Grafik\\Bilder\\Urlaub\\", u'\\',
            u"C:\\...\\Grafik\\Bilder\\Urlaub\\" },
        LongfixCase { "drive_blank_in_name", u"C:\\Eigene Dateien\\Homepage\\Bilder\\", u'\\',
            u"C:\\...\\Homepage\\Bilder\\" },
        LongfixCase {
            "drive_last_name_too_long", u"C:\\abcdefghijklmnopqrstuvwxyz0\\", u'\\', u"C:\\...\\" },
        LongfixCase { "drive_no_separator_keeps_last_24",
            u"C:\\abcdefghijklmnopqrstuvwxyz0123456789", u'\\',
            u"C:\\...mnopqrstuvwxyz0123456789" },
        LongfixCase { "drive_separator_exactly_at_start_gives_31",
            u"C:\\Bilder\\Urlaub\\Sommer\\Strand123\\", u'\\',
            u"C:\\...\\Urlaub\\Sommer\\Strand123\\" },
        LongfixCase { "root_alone_unchanged", u"/", u'/', u"/" },
        LongfixCase { "root_exactly_thirty_unchanged", u"/home/anna/Dokumente/Rechnung/", u'/',
            u"/home/anna/Dokumente/Rechnung/" },
        LongfixCase { "root_cut_at_separator", u"/home/anna/Bilder/Urlaub/2024/Sommer/", u'/',
            u"/.../Urlaub/2024/Sommer/" },
        LongfixCase { "root_media_volume", u"/media/anna/USB-STICK/Fotos/Urlaub/", u'/',
            u"/.../USB-STICK/Fotos/Urlaub/" },
        LongfixCase {
            "root_last_name_too_long", u"/xxxxxxxxxxxxxxxxxxxxxxxxxxxxx/", u'/', u"/.../" },
        LongfixCase { "root_no_separator_keeps_last_24",
            u"/home/anna/abcdefghijklmnopqrstuvwxyz0123456789", u'/',
            u"/...mnopqrstuvwxyz0123456789" },
        LongfixCase { "root_umlauts_count_as_one_character",
            u"/home/jürgen/Übungen/Größen/Maße/Äpfel/", u'/', u"/.../Größen/Maße/Äpfel/" }),
    [](const testing::TestParamInfo<LongfixCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvolin
