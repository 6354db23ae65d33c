/*
 * Checks which references cssReferences finds in a style sheet and which line it gives each. A
 * table row pairs CSS with the expected strings; the parameterized test writes each result in the
 * same "line text" form and compares whole lists, so order and number count as well. One further
 * test covers a starting line other than the default.
 */
#include "links/cssreferences.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

struct CssRow
{
    const char *tag;
    QByteArray css;
    QByteArrayList references; // "line text"
};

const CssRow cssRows[] = {
    { "unquoted", "a { background: url(Bilder/a.png) }", { "1 Bilder/a.png" } },
    { "double_quotes", "a { background: url(\"b c.png\") }", { "1 b c.png" } },
    { "single_quotes_and_blanks", "a{background:url(  'x.png'  )}", { "1 x.png" } },
    { "blanks_around_unquoted", "a{background:url(  x.png  )}", { "1 x.png" } },
    { "upper_case_function", "a{background:URL(x.png)}", { "1 x.png" } },
    { "escapes", "a{background:url(B\\69 ld\\).png)}", { "1 Bild).png" } },
    { "escape_in_string", "a{background:url(\"\\\"q\\\".png\")}", { "1 \"q\".png" } },
    { "non_ascii_escape", "a{background:url(\"Gr\\FC n.png\")}", { "1 Gr\xc3\xbcn.png" } },
    { "comment_hides", "/* url(a.png) */ b{background:url(b.png)}", { "1 b.png" } },
    { "string_is_no_url", "a::before{content:\"url(a.png)\"}", {} },
    { "import_string", "@import \"druck.css\" print;", { "1 druck.css" } },
    { "import_url", "@import url(druck.css);", { "1 druck.css" } },
    { "import_upper_case", "@IMPORT 'd.css';", { "1 d.css" } },
    { "string_after_other_rule_is_no_url", "@media print { a { content: \"x.png\" } }", {} },
    { "bad_url_dropped", "a{background:url(a b.png)} c{background:url(c.png)}", { "1 c.png" } },
    { "quote_in_unquoted_is_bad", "a{background:url(a\"b.png)} x{background:url(d.png)}",
        { "1 d.png" } },
    { "unfinished_string_dropped", "@import \"a.css\n; b{background:url(b.png)}", { "2 b.png" } },
    { "ident_ending_in_url_is_not_url", "a{background:myurl(x.png)}", {} },
    { "lines_counted", "a{}\n\nb{background:url(\n  x.png\n)}\r\nc{background:url(y.png)}",
        { "3 x.png", "6 y.png" } },
    { "font_face", "@font-face{src:url(f.woff2) format(\"woff2\"),url('f.woff')}",
        { "1 f.woff2", "1 f.woff" } },
    { "unclosed_at_end", "a{background:url(x.png", { "1 x.png" } },
};

class CssReferences : public testing::TestWithParam<CssRow>
{
};

TEST_P(CssReferences, AreTheUrlsAndImportsAsCssTokenizesThem)
{
    const CssRow &row = GetParam();
    QByteArrayList found;
    for (const WrittenReference &r : cssReferences(row.css)) {
        // Line and text are joined so that a failure prints both at once.
        found << QByteArray::number(r.line) + ' ' + r.text;
    }
    EXPECT_EQ(found, row.references);
}

INSTANTIATE_TEST_SUITE_P(Table, CssReferences, testing::ValuesIn(cssRows),
    [](const testing::TestParamInfo<CssRow> &info) { return std::string(info.param.tag); });

TEST(CssReferences, CountLinesFromTheLineGiven)
{
    // The 7 is the number of the first line, so the reference after one line feed is on 8.
    const std::vector<WrittenReference> found = cssReferences("\nx{background:url(a.png)}", 7);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, 8);
}

} // namespace
} // namespace tarvolin
