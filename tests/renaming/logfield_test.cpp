/*
 * Checks both directions of the log's path field with one table: each path must be written as the
 * given field, and that field must be read back as the same path, byte for byte. A separate test
 * feeds the reader malformed fields and expects no path at all instead of a partial one.
 */
#include "renaming/logfield.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

struct FieldRow
{
    const char *tag;
    QByteArray path;
    QByteArray field;
};

class LogField : public testing::TestWithParam<FieldRow>
{
};

TEST_P(LogField, WrittenAndReadBack)
{
    EXPECT_EQ(logField(GetParam().path), GetParam().field);
    EXPECT_EQ(pathFromLogField(GetParam().field), GetParam().path);
}

// In forged_row the CR and LF become the four characters \r\n inside quotes, so a file name cannot
// start a second log row. The literal in other_control_bytes is split because "\x7fb" would be
// read as one hex escape; its length of 6 counts the bytes after joining.
const FieldRow fieldRows[] = {
    { "plain", "/home/anna/Meine Text Datei.txt", "/home/anna/Meine Text Datei.txt" },
    // Quotes and backslashes alone keep a name as it is: only a control byte quotes it.
    { "quote_and_backslash_alone", "/a \"b\" c\\d", "/a \"b\" c\\d" },
    { "latin1_and_utf8", "/Gr\xfcn Bl\xc3\xa4tter", "/Gr\xfcn Bl\xc3\xa4tter" },
    { "line_feed", "/tmp/Steuer\n2023.pdf", "\"/tmp/Steuer\\n2023.pdf\"" },
    { "carriage_return", "/tmp/a\rb", "\"/tmp/a\\rb\"" },
    { "tab", "/tmp/a\tb c", "\"/tmp/a\\tb c\"" },
    { "forged_row", "/x\r\n01.01.2000    00:00         Steuer 2023.pdf",
        "\"/x\\r\\n01.01.2000    00:00         Steuer 2023.pdf\"" },
    { "other_control_bytes",
        QByteArray("/a\x01\x1f\x7f"
                   "b",
            6),
        "\"/a\\x01\\x1f\\x7fb\"" },
    { "escape_byte", "/a\x1b[31m", "\"/a\\x1b[31m\"" },
    { "quote_and_backslash_beside_a_control_byte", "/a\"\\\n", "\"/a\\\"\\\\\\n\"" },
};

INSTANTIATE_TEST_SUITE_P(Paths, LogField, testing::ValuesIn(fieldRows),
    [](const testing::TestParamInfo<FieldRow> &info) { return std::string(info.param.tag); });

TEST(LogFieldRead, RefusesWhatIsNeverWritten)
{
    // A lone quote, a missing closing quote and one that is itself escaped all leave the field
    // open.
    for (const QByteArray &field : { QByteArray("\""), QByteArray("\"/a"), QByteArray("\"/a\\\""),
             QByteArray("\"/a\\q\""), QByteArray("\"/a\"b\""), QByteArray("\"/a\\x4\""),
             QByteArray("\"/a\\x4G\""), QByteArray("\"/a\\xAB\""), QByteArray("\"/a\nb\"") }) {
        EXPECT_EQ(pathFromLogField(field), std::nullopt) << field.constData();
    }
}

} // namespace
} // namespace tarvolin
