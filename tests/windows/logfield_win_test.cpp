/*
 * Checks how a path in WTF-8 becomes a log field in Windows-1252, how that field is read back to
 * the very same path, and how a path is shown on a terminal. The table's cases run in both
 * directions, each after SetUp has made sure of the process's ANSI code page, since the expected
 * bytes hold under that page alone.
 */
#include "platform/logcharset.h"
#include "renaming/logfield.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace tarvolin;

namespace {

struct FieldCase
{
    const char *name;
    QByteArray path; // native: WTF-8
    QByteArray field; // in the log: Windows-1252
};

class LogFieldInAnsiCodePage : public testing::TestWithParam<FieldCase>
{
protected:
    void SetUp() override
    {
        // The runner starts Wine with a German locale, whose ANSI code page this is.
        ASSERT_EQ(::GetACP(), 1252u);
    }
};

} // namespace

TEST_P(LogFieldInAnsiCodePage, WritesTheCodePagesBytesAndReadsThemBackExactly)
{
    const FieldCase &c = GetParam();
    EXPECT_EQ(logField(c.path), c.field);
    EXPECT_EQ(pathFromLogField(c.field), std::optional(c.path));
}

INSTANTIATE_TEST_SUITE_P(Windows1252, LogFieldInAnsiCodePage,
    testing::Values(FieldCase { "ascii", "C:\\Homepage\\Bilder\\Mein Bild.JPG",
                        "C:\\Homepage\\Bilder\\Mein Bild.JPG" },
        FieldCase { "umlauts_as_one_byte_each",
            "C:\\B\xc3\xa4ume\\Gr\xc3\xbc\xc3\x9f"
            "e aus K\xc3\xb6ln.jpg",
            "C:\\B\xe4ume\\Gr\xfc\xdf"
            "e aus K\xf6ln.jpg" },
        FieldCase { "euro_sign_at_0x80", "C:\\Preis 5 \xe2\x82\xac.txt", "C:\\Preis 5 \x80.txt" },
        FieldCase { "outside_the_code_page_as_its_code_point", "C:\\Fotos\\\xce\xa9 Omega.jpg",
            "\"C:\\\\Fotos\\\\\\u{3a9} Omega.jpg\"" },
        FieldCase { "no_best_fit_for_a_letter_with_another_mark", "C:\\\xc4\x97 e.txt",
            "\"C:\\\\\\u{117} e.txt\"" },
        FieldCase { "astral_character", "C:\\\xf0\x9f\x98\x80 Lachen.png",
            "\"C:\\\\\\u{1f600} Lachen.png\"" },
        FieldCase {
            "lone_surrogate", "C:\\Bild\xed\xb0\x81 x.jpg", "\"C:\\\\Bild\\u{dc01} x.jpg\"" },
        FieldCase { "control_byte_and_umlaut", "C:\\\xc3\xa4\nb", "\"C:\\\\\xe4\\nb\"" }),
    [](const testing::TestParamInfo<FieldCase> &info) { return std::string(info.param.name); });

TEST(LogFieldInAnsiCodePage, RefusesEscapesItNeverWrites)
{
    // In turn: no digits, a value above U+10FFFF, no braces, no closing brace. Each must give no
    // path at all.
    for (const char *field :
        { "\"C:\\\\\\u{}\"", "\"C:\\\\\\u{110000}\"", "\"C:\\\\\\u3a9\"", "\"C:\\\\\\u{3a9\"" }) {
        EXPECT_EQ(pathFromLogField(field), std::nullopt) << field;
    }
}

// The terminal takes UTF-8, not the log's code page: only a lone surrogate, which UTF-8 has no
// bytes for, and control bytes are quoted.
TEST(TerminalFieldOnWindows, IsUtf8AndQuotesOnlyWhatUtf8CannotHold)
{
    EXPECT_EQ(terminalField("C:\\Fotos\\\xce\xa9 \xc3\xa4.jpg"),
        QByteArray("C:\\Fotos\\\xce\xa9 \xc3\xa4.jpg"));
    EXPECT_EQ(terminalField("C:\\\xf0\x9f\x98\x80.png"), QByteArray("C:\\\xf0\x9f\x98\x80.png"));
    EXPECT_EQ(terminalField("C:\\Bild\xed\xb0\x81 \xc3\xa4.jpg"),
        QByteArray("\"C:\\\\Bild\\u{dc01} \xc3\xa4.jpg\""));
    // Inside the quotes the umlaut keeps its two UTF-8 bytes, where the log field has the single
    // byte e4.
    EXPECT_EQ(terminalField("C:\\\xc3\xa4\nb"), QByteArray("\"C:\\\\\xc3\xa4\\nb\""));
}
