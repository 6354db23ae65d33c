/*
 * Checks which references are read out of HTML pages and style sheets, in what order, on which
 * line and in which character set. The helper shown turns a result into "line text" entries, which
 * the tests compare with lists written by hand. Each row of the page table is read twice, with the
 * default limits and with the smallest pieces, and both readings must give the same list. A second
 * table covers character sets, and single tests cover the base address, the limits on length and
 * depth, stopping early and the kind of a page by its name.
 */
#include "links/pagereferences.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

// Shows the references alone; the base address and the stopped flag are not in the list, so tests
// that are about them look at the result itself.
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
    { "table_cells",
        "<table background=t.png><tr><td background=a.png>x<td style=\"background:url(b.png)\">y"
        "</table>\n<table><tr><td background=c.png>z</td></tr></table><img src=d.png>",
        { "1 t.png", "1 a.png", "1 b.png", "2 c.png", "2 d.png" } },
    // A select's rules leave out what is not an option.
    { "select", "<select><option>x<img src=no.png></select><img src=a.png>", { "1 a.png" } },
    { "svg",
        "<svg><style>a{background:url(a.png)}</style><![CDATA[<img src=no.png>]]>"
        "<image href=\"b.png\"/></svg><img src=c.png>",
        { "1 a.png", "1 b.png", "1 c.png" } },
    // "<!--" and a "<script>" inside a script keep the first "</script>" from ending it.
    { "script_in_a_script",
        "<script><!--<script></script><img src=no.png></script>--><img src=a.png>", { "1 a.png" } },
    { "comments",
        "<!--> <img src=a.png> <!---> <img src=b.png> <!-- x --!> <img src=c.png>"
        " <!--!> <img src=no.png> -->",
        { "1 a.png", "1 b.png", "1 c.png" } },
    { "rcdata_and_raw_text",
        "<textarea><img src=no.png></textarea><title><img src=no.png></title><xmp><img "
        "src=no.png></xmp><STYLE>a{background:url(a.png)}</StYlE ><img src=b.png>",
        { "1 a.png", "1 b.png" } },
    { "quoted_greater_than", "<img alt=\"a>b\" src=a.png><img alt='<img src=no.png>' src=b.png>",
        { "1 a.png", "1 b.png" } },
    { "bogus_comments", "<? <img src=no.png> ><img src=a.png></ <img src=no.png>><img src=b.png>",
        { "1 a.png", "1 b.png" } },
    { "doctype_with_quoted_gt", "<!DOCTYPE html PUBLIC \"a>b\"><img src=a.png>", { "1 a.png" } },
    { "plaintext", "<img src=a.png><plaintext><img src=no.png>", { "1 a.png" } },
    { "noscript", "<noscript><img src=a.png></noscript>", { "1 a.png" } },
    // A formatting element the parser opens again after a misnesting counts once.
    { "reopened_formatting", "<p><b><a href=a.html>x</p><p>y</a>", { "1 a.html" } },
    { "line_ends", "<img src=a.png>\r\n<img src=b.png>\r<img src=c.png>\n<img\nsrc=d.png>",
        { "1 a.png", "2 b.png", "3 c.png", "5 d.png" } },
    { "deep_nesting",
        QByteArray("<div>").repeated(2000) + "<img src=a.png>" + QByteArray("<b>").repeated(100)
            + "\n<img src=b.png>",
        { "1 a.png", "2 b.png" } },
};

// Shared by both tests below, so one instantiation runs each row through the two of them.
class PageReferencesOf : public testing::TestWithParam<PageRow>
{
};

TEST_P(PageReferencesOf, AreTheParsersAttributes)
{
    const PageRow &row = GetParam();
    EXPECT_EQ(shown(pageReferences(row.page, PageKind::Html)), row.references);
}

// Parsed in pieces as small as they come, cut before every tag and inside every text: the
// references are the same as those of the page parsed whole.
TEST_P(PageReferencesOf, AreTheSameInPieces)
{
    const PageRow &row = GetParam();
    // Limits not named here keep their defaults, so that this test varies the cutting and not what
    // is left out for its length.
    const PieceLimits smallest { .cost = 1, .depth = 2 };
    EXPECT_EQ(shown(pageReferences(row.page, PageKind::Html, {}, smallest)), row.references);
}

INSTANTIATE_TEST_SUITE_P(Table, PageReferencesOf, testing::ValuesIn(pageRows),
    [](const testing::TestParamInfo<PageRow> &info) { return std::string(info.param.tag); });

// The page is raw bytes in whatever character set the row is about, while the reference is
// expected in UTF-8 throughout.
struct EncodingRow
{
    const char *tag;
    QByteArray page;
    QByteArray reference; // in UTF-8
};

// A page declared as Latin-1 is read as Windows-1252: bytes 0x93 and 0x94 are curly quotation
// marks there, but control characters in ISO-8859-1. Without a declaration the bytes decide: C3 BC
// is valid UTF-8 for ü, while a lone FC is not and is read as the ü of the 8-bit set. A byte order
// mark outweighs a meta element that contradicts it.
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
    // Asserted, because the next line takes the first reference and must not run on an empty list.
    ASSERT_EQ(page.references.size(), 1u);
    EXPECT_EQ(page.references[0].text.toStdString(), row.reference.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, PageEncoding, testing::ValuesIn(encodingRows),
    [](const testing::TestParamInfo<EncodingRow> &info) { return std::string(info.param.tag); });

TEST(PageReferences, BaseIsKeptApart)
{
    // The base address is given in a member of its own and not among the references, and a.html
    // stays as written: it is not joined with "/galerie/" at this stage.
    const PageReferences page
        = pageReferences("<base href=\"/galerie/\"><a href=a.html>a</a>", PageKind::Html);
    // An optional without a value must not be dereferenced, so the test ends here if no base was
    // found.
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

// What is too long for the parser is left out: an attribute value (a data: URI), a comment, a
// script; the content of a long <style> goes to the style sheet's reader alone.
TEST(PageReferences, WhatIsTooLongIsLeftOut)
{
    // Small enough that a few bytes of padding go beyond them: a value may have 16 bytes, an
    // element two attributes.
    const PieceLimits limits { .valueBytes = 16, .attributes = 2 };
    // Twice eleven bytes make 22, which is over the 16 allowed, and the two line ends in it show
    // whether lines are still counted in what is left out.
    const QByteArray pad = QByteArray("0123456789\n").repeated(2);
    EXPECT_EQ(shown(pageReferences("<img alt=\"" + pad + "\" src=a.png><img src=\"" + pad
                      + ".png\">\n<img src=b.png>",
                  PageKind::Html, {}, limits)),
        QByteArrayList({ "3 a.png", "6 b.png" }));
    EXPECT_EQ(shown(pageReferences("<!--" + pad
                      + "<img src=no.png>--><img src=a.png>"
                        "<script>"
                      + pad + "'<img src=no.png>'</script>\n<img src=b.png>",
                  PageKind::Html, {}, limits)),
        QByteArrayList({ "3 a.png", "6 b.png" }));
    EXPECT_EQ(
        shown(pageReferences("<style>\n" + pad + "a{background:url(a.png)}</style><img src=b.png>",
            PageKind::Html, {}, limits)),
        QByteArrayList({ "4 a.png", "4 b.png" }));
    // In the first image src is the third attribute and falls beyond the limit of two; in the
    // second it comes first and is kept.
    EXPECT_EQ(shown(pageReferences(
                  "<img a=1 b=2 src=no.png>\n<img src=a.png alt=x>", PageKind::Html, {}, limits)),
        QByteArrayList({ "2 a.png" }));
}

// However deep a page nests, no piece of it holds more than the bound of elements open: its
// parse costs the same for each byte at any depth.
TEST(PageReferences, DeepNestingIsCutIntoPiecesOfBoundedDepth)
{
    // Opens 200,000 elements inside one table cell. The end of that cell closes them all, and the
    // next cell checks that the table around them is still known.
    const QByteArray page = "<table><tr><td>" + QByteArray("<div><span>").repeated(100'000)
        + "<img src=a.png></td><td background=b.png></table>";
    const PieceLimits limits;
    const HtmlPieces pieces = htmlPieces(page, {}, limits);
    // If a piece adds no more than limits.depth levels, this many are needed at least: a depth of
    // 20 would take 10,000 pieces.
    EXPECT_GE(pieces.pieces.size(), size_t(200'000 / limits.depth));
    for (const HtmlPiece &piece : pieces.pieces) {
        // Each tag in the prefix has one "<", so this bounds the tags put before a piece, however
        // deep in the page it lies.
        EXPECT_LE(piece.prefix.count('<'), 32) << piece.prefix.toStdString();
    }
    // By the last piece the divisions and spans are gone from the prefix, and only the table's own
    // elements are left.
    EXPECT_EQ(pieces.pieces.back().prefix, "<table><tr><td>");
    EXPECT_EQ(
        shown(pageReferences(page, PageKind::Html)), QByteArrayList({ "1 a.png", "1 b.png" }));
}

TEST(PageReferences, StopEndsTheParseBetweenPieces)
{
    const QByteArray page = QByteArray("<div><img src=a.png>").repeated(100'000);
    // The first three questions are answered with no and the fourth with yes, so the parse begins
    // and is then ended on the way.
    int asked = 0;
    const PageReferences stopped
        = pageReferences(page, PageKind::Html, [&] { return ++asked > 3; });
    EXPECT_TRUE(stopped.stopped);
    // Only an upper bound, as the number of references read by then depends on how the page is
    // cut.
    EXPECT_LT(stopped.references.size(), 100'000u);
    // The same page with a function that never asks for a stop gives all references, so the
    // shorter list above is due to the stop alone.
    const PageReferences whole = pageReferences(page, PageKind::Html, [] { return false; });
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(whole.references.size(), 100'000u);
}

TEST(PageReferences, KindByExtensionInAnyCase)
{
    EXPECT_EQ(pageKindOf("a.html"), PageKind::Html);
    EXPECT_EQ(pageKindOf("A.HTM"), PageKind::Html);
    EXPECT_EQ(pageKindOf("x.xhtml"), PageKind::Html);
    EXPECT_EQ(pageKindOf("s.Css"), PageKind::Css);
    // Only the last extension counts, and a name without a dot has none, even if it reads "html".
    EXPECT_EQ(pageKindOf("a.html.bak"), std::nullopt);
    EXPECT_EQ(pageKindOf("html"), std::nullopt);
}

} // namespace
} // namespace tarvolin
