/*
 * Checks the references that pageReferences takes from HTML pages and style sheets, and how
 * pageKindOf sorts file names. Tables drive the HTML cases, one for the references with their
 * lines and one for the character encoding; single tests cover the base address, style sheets and
 * file extensions. Results are compared in UTF-8, whatever encoding the page has.
 */
#include "links/pagereferences.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

// Puts the references into the "line text" form of the tables, keeping their order, so that whole
// lists can be compared.
QByteArrayList shown(const PageReferences &page)
{
    QByteArrayList found;
    for (const WrittenReference &r : page.references) {
        found << QByteArray::number(r.line) + ' ' + r.text;
    }
    return found;
}

struct PageRow
{
    const char *tag;
    QByteArray page;
    QByteArrayList references; // "line text", in the page's order
};

// Within one tag the order need not be that of writing: the video's poster comes first in the
// page, yet its src is expected first. In a srcset, a comma inside an address belongs to it
// ("a,b.png"), while commas at its end only separate. Lines are counted inside an attribute too,
// so b.webp is on 2. The last img of broken_markup is never closed and yields nothing.
const PageRow pageRows[] = {
    { "attributes",
        "<a href=a.html>a</a>\n<img src='b.png'>\n<video poster=\"c.jpg\" src=d.mp4></video>\n"
        "<object data=e.svg></object>\n<body background=f.gif>",
        { "1 a.html", "2 b.png", "3 d.mp4", "3 c.jpg", "4 e.svg", "5 f.gif" } },
    { "srcset_every_candidate", "<img srcset=\"a.png 1x, b%20c.png 2x,d.png  480w ,e.png\">",
        { "1 a.png", "1 b%20c.png", "1 d.png", "1 e.png" } },
    { "srcset_url_with_comma", "<img srcset=\"a,b.png 1x, c.png,, d.png\">",
        { "1 a,b.png", "1 c.png", "1 d.png" } },
    { "srcset_on_source_over_lines",
        "<picture><source srcset=\"a.webp 1x,\n b.webp 2x\"><img src=c.png></picture>",
        { "1 a.webp", "2 b.webp", "2 c.png" } },
    { "character_references", "<a href=\"Gr&uuml;n&amp;Blau.html\">x</a>",
        { "1 Gr\xc3\xbcn&Blau.html" } },
    { "inline_style", "<div style=\"background:url('x.png')\"></div>", { "1 x.png" } },
    { "style_element", "<style>\n@import 'a.css';\nb{background:url(b.png)}\n</style>",
        { "2 a.css", "3 b.png" } },
    { "nothing_in_text_or_comments",
        "<p>href=\"a.png\" url(b.png)</p><!-- <img src=c.png> --><script>x='<img src=d.png>'"
        "</script>",
        {} },
    { "broken_markup", "<p><a href='a.png'>x<img src=\"b.png\" <<<>>> </p\n<img src=c.png",
        { "1 a.png", "1 b.png" } },
    { "link_and_script", "<link rel=stylesheet href=s.css><script src=j.js></script>",
        { "1 s.css", "1 j.js" } },
};

class PageReferencesOf : public testing::TestWithParam<PageRow>
{
};

TEST_P(PageReferencesOf, AreTheParsersAttributes)
{
    const PageRow &row = GetParam();
    EXPECT_EQ(shown(pageReferences(row.page, PageKind::Html)), row.references);
}

INSTANTIATE_TEST_SUITE_P(Table, PageReferencesOf, testing::ValuesIn(pageRows),
    [](const testing::TestParamInfo<PageRow> &info) { return std::string(info.param.tag); });

struct EncodingRow
{
    const char *tag;
    QByteArray page;
    QByteArray reference; // in UTF-8
};

// The byte \xfc is ü in ISO-8859-1 and must come out as the UTF-8 pair \xc3\xbc. A page declared
// as latin1 is read as windows-1252, where \x93 and \x94 are curly quotes. A byte order mark
// outranks the meta tag, and with no declaration valid UTF-8 is taken as such.
const EncodingRow encodingRows[] = {
    { "meta_charset_latin1", "<meta charset=\"ISO-8859-1\"><img src=\"Gr\xfcn.png\">",
        "Gr\xc3\xbcn.png" },
    { "meta_http_equiv",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=windows-1252\"><img src=\"\x80.png\">",
        "\xe2\x82\xac.png" },
    { "meta_utf8", "<meta charset=utf-8><img src=\"Gr\xc3\xbcn.png\">", "Gr\xc3\xbcn.png" },
    { "no_meta_valid_utf8", "<img src=\"Gr\xc3\xbcn.png\">", "Gr\xc3\xbcn.png" },
    { "no_meta_8_bit", "<img src=\"Gr\xfcn.png\">", "Gr\xc3\xbcn.png" },
    { "latin1_is_windows_1252", "<meta charset=latin1><img src=\"\x93x\x94.png\">",
        "\xe2\x80\x9cx\xe2\x80\x9d.png" },
    { "bom_wins", "\xef\xbb\xbf<meta charset=latin1><img src=\"Gr\xc3\xbcn.png\">",
        "Gr\xc3\xbcn.png" },
    { "xml_declaration",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<html><img "
        "src=\"Gr\xfcn.png\"/></html>",
        "Gr\xc3\xbcn.png" },
};

class PageEncoding : public testing::TestWithParam<EncodingRow>
{
};

TEST_P(PageEncoding, IsHonouredAsABrowserDoes)
{
    const EncodingRow &row = GetParam();
    const PageReferences page = pageReferences(row.page, PageKind::Html);
    // Fatal, since the next line reads the first reference.
    ASSERT_EQ(page.references.size(), 1u);
    EXPECT_EQ(page.references[0].text.toStdString(), row.reference.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, PageEncoding, testing::ValuesIn(encodingRows),
    [](const testing::TestParamInfo<EncodingRow> &info) { return std::string(info.param.tag); });

// The base is returned beside the list and not applied: the link stays "a.html" and does not
// become "/galerie/a.html".
TEST(PageReferences, BaseIsKeptApart)
{
    const PageReferences page
        = pageReferences("<base href=\"/galerie/\"><a href=a.html>a</a>", PageKind::Html);
    ASSERT_TRUE(page.base);
    EXPECT_EQ(*page.base, "/galerie/");
    EXPECT_EQ(shown(page), QByteArrayList({ "1 a.html" }));
}

TEST(PageReferences, StyleSheetsByTheirCharset)
{
    EXPECT_EQ(shown(pageReferences(
                  "@charset \"iso-8859-1\";\na{background:url(\xfc.png)}", PageKind::Css)),
        QByteArrayList({ "2 \xc3\xbc.png" }));
    EXPECT_EQ(shown(pageReferences("a{background:url(\xc3\xbc.png)}", PageKind::Css)),
        QByteArrayList({ "1 \xc3\xbc.png" }));
}

// Only the last extension decides, so "a.html.bak" is no page, and a name without a dot has none.
TEST(PageReferences, KindByExtensionInAnyCase)
{
    EXPECT_EQ(pageKindOf("a.html"), PageKind::Html);
    EXPECT_EQ(pageKindOf("A.HTM"), PageKind::Html);
    EXPECT_EQ(pageKindOf("x.xhtml"), PageKind::Html);
    EXPECT_EQ(pageKindOf("s.Css"), PageKind::Css);
    EXPECT_EQ(pageKindOf("a.html.bak"), std::nullopt);
    EXPECT_EQ(pageKindOf("html"), std::nullopt);
}

} // namespace
} // namespace tarvolin
