// A page's references rewritten to the names their files are to have: every other byte of the
// page stays, and each rewritten reference keeps the form it was written in.
#include "links/pagemending.h"

#include <QByteArrayList>
#include <QHash>

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

// Rows are filled by position, so the order of these members is part of the table's format. A new
// member belongs at the end with a default, as kind and folder have: a row that stops after
// expected is an HTML page in the site's root.
struct MendRow
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char *tag;
    QByteArray page;
    // Where a file or folder is to be found after the run, as "old/path=>new/path" from the root.
    QByteArrayList renames;
    QByteArray expected; // the page after; empty where it stays as it is
    PageKind kind = PageKind::Html;
    // Written with a slash at its end, as in "galerie/"; left empty, it stands for the root.
    QByteArray folder = {}; // of the page, from the root
};

// Bytes beyond ASCII are written as hex escapes. A literal is split where the next letter is
// itself a hex digit: in "\x9c" followed by "ber.JPG", the b and the e would otherwise be read
// into the escape. Many rows fix the spelling of a reference rather than its name: "%41.png" names
// A.png and becomes "%61.png", still encoded though a plain letter would do, and "&#220;" becomes
// "&#252;", still decimal.
const MendRow mendRows[] = {
    { "plain", "<img src=\"Bilder/Urlaub.JPG\">", { "Bilder/Urlaub.JPG=>Bilder/urlaub.jpg" },
        "<img src=\"Bilder/urlaub.jpg\">" },
    { "folder_on_the_way", "<a href=\"Neue Bilder/x.png\">x</a>",
        { "Neue Bilder/x.png=>neue bilder/x.png" }, "<a href=\"neue bilder/x.png\">x</a>" },
    { "percent_blank_stays", "<img src=\"Meer%20Blick.PNG\">", { "Meer Blick.PNG=>meer blick.png" },
        "<img src=\"meer%20blick.png\">" },
    { "blank_dropped_where_percent_encoded", "<img src=\"Meer%20Blick.png\">",
        { "Meer Blick.png=>MeerBlick.png" }, "<img src=\"MeerBlick.png\">" },
    { "blank_dropped", "<img src='Meer Blick.png'>", { "Meer Blick.png=>MeerBlick.png" },
        "<img src='MeerBlick.png'>" },
    { "percent_lower_hex", "<img src=\"Gr%c3%9cn.PNG\">", { "Gr\xc3\x9cn.PNG=>gr\xc3\xbcn.png" },
        "<img src=\"gr%c3%bcn.png\">" },
    { "percent_upper_hex", "<img src=\"%C3%9Cber.JPG\">",
        { "\xc3\x9c"
          "ber.JPG=>\xc3\xbc"
          "ber.jpg" },
        "<img src=\"%C3%BCber.jpg\">" },
    { "percent_of_a_letter_stays", "<img src=\"%41.png\">", { "A.png=>a.png" },
        "<img src=\"%61.png\">" },
    { "named_character_reference", "<img src=\"Gr&Uuml;n.JPG\">",
        { "Gr\xc3\x9cn.JPG=>gr\xc3\xbcn.jpg" }, "<img src=\"gr&uuml;n.jpg\">" },
    { "decimal_character_reference", "<img src=\"Gr&#220;n.JPG\">",
        { "Gr\xc3\x9cn.JPG=>gr\xc3\xbcn.jpg" }, "<img src=\"gr&#252;n.jpg\">" },
    { "hex_character_reference", "<img src=\"Gr&#xDC;n.JPG\">",
        { "Gr\xc3\x9cn.JPG=>gr\xc3\xbcn.jpg" }, "<img src=\"gr&#xFC;n.jpg\">" },
    { "ampersand_stays_a_reference", "<a href=\"A&amp;B.HTML\">x</a>", { "A&B.HTML=>a&b.html" },
        "<a href=\"a&amp;b.html\">x</a>" },
    { "relative_up", "<img src=\"../Bilder/A.PNG\">", { "Bilder/A.PNG=>bilder/a.png" },
        "<img src=\"../bilder/a.png\">", PageKind::Html, "galerie/" },
    { "from_the_root", "<img src=\"/Bilder/A.PNG\">", { "Bilder/A.PNG=>bilder/a.png" },
        "<img src=\"/bilder/a.png\">", PageKind::Html, "galerie/" },
    { "query_and_fragment_stay", "<a href=\"Seite.HTML?x=Y#Oben\">s</a>",
        { "Seite.HTML=>seite.html" }, "<a href=\"seite.html?x=Y#Oben\">s</a>" },
    // The page moves with its folder: what the reference does not write is not rewritten.
    { "the_pages_folder_moves_with_it", "<img src=\"Bild.PNG\">",
        { "Galerie/Bild.PNG=>galerie/bild.png" }, "<img src=\"bild.png\">", PageKind::Html,
        "Galerie/" },
    { "srcset_candidates", "<img srcset=\"A.PNG 1x, Bilder/B.PNG 2x,C.png\">",
        { "A.PNG=>a.png", "Bilder/B.PNG=>bilder/b.png" },
        "<img srcset=\"a.png 1x, bilder/b.png 2x,C.png\">" },
    { "style_attribute", "<p style=\"background:url(Bilder/A.PNG); color:red\">",
        { "Bilder/A.PNG=>bilder/a.png" }, "<p style=\"background:url(bilder/a.png); color:red\">" },
    { "style_attribute_quoted_and_referenced", "<p style=\"background:url(&quot;A.PNG&quot;)\">",
        { "A.PNG=>a.png" }, "<p style=\"background:url(&quot;a.png&quot;)\">" },
    { "style_element",
        "<style>\n@import \"Druck.CSS\";\na { background: url( Bild.PNG ) }\n</style>",
        { "Druck.CSS=>druck.css", "Bild.PNG=>bild.png" },
        "<style>\n@import \"druck.css\";\na { background: url( bild.png ) }\n</style>" },
    { "css_escape", "a{background:url(Gr\\DC n.PNG)}", { "Gr\xc3\x9cn.PNG=>gr\xc3\xbcn.png" },
        "a{background:url(gr\\FC n.png)}", PageKind::Css },
    { "style_sheet", "@import url(\"A.CSS\");\n/* url(A.CSS) */\n", { "A.CSS=>a.css" },
        "@import url(\"a.css\");\n/* url(A.CSS) */\n", PageKind::Css },
    { "windows_1252", "<meta charset=\"windows-1252\"><img src=\"Gr\xdcn.JPG\" alt=\"\xe4\">",
        { "Gr\xc3\x9cn.JPG=>gr\xc3\xbcn.jpg" },
        "<meta charset=\"windows-1252\"><img src=\"gr\xfcn.jpg\" alt=\"\xe4\">" },
    // What Windows-1252 cannot hold goes percent-encoded in UTF-8.
    { "windows_1252_cannot_hold_it", "<meta charset=\"iso-8859-1\"><img src=\"L&oacute;dz.png\">",
        { "L\xc3\xb3"
          "dz.png=>\xc5\x81\xc3\xb3"
          "d\xc5\xba.png" },
        "<meta charset=\"iso-8859-1\"><img src=\"%C5%81&oacute;d%C5%BA.png\">" },
    { "byte_order_mark", "\xef\xbb\xbf<img src=\"\xc3\x9c.PNG\">", { "\xc3\x9c.PNG=>\xc3\xbc.png" },
        "\xef\xbb\xbf<img src=\"\xc3\xbc.png\">" },
    { "base_href", "<base href=\"/Bilder/\"><img src=\"A.PNG\">",
        { "Bilder=>bilder", "Bilder/A.PNG=>bilder/a.png" },
        "<base href=\"/bilder/\"><img src=\"a.png\">" },
    { "unquoted", "<img src=Bilder/A.PNG alt=x>", { "Bilder/A.PNG=>bilder/a.png" },
        "<img src=bilder/a.png alt=x>" },
    // A blank that the name needs, where the reference missed it, cannot stand unquoted.
    { "blank_added", "<img src=MeerBlick.png>", { "MeerBlick.png=>Meer Blick.png" },
        "<img src=Meer%20Blick.png>" },
    { "composed_form", "<img src=\"Gru\xcc\x88n.png\">", { "Gru\xcc\x88n.png=>Gr\xc3\xbcn.png" },
        "<img src=\"Gr\xc3\xbcn.png\">" },
    { "tab_inside_stays", "<a href=\"Bil\nder/A.PNG\">x</a>", { "Bilder/A.PNG=>bilder/a.png" },
        "<a href=\"bil\nder/a.png\">x</a>" },
    { "bytes_that_are_no_utf8", "<img src=\"%E9t%E9.PNG\">", { "\xe9t\xe9.PNG=>\xe9t\xe9.png" },
        "<img src=\"%E9t%E9.png\">" },
    { "everything_else_stays",
        "<!DOCTYPE html>\r\n<!-- <img src=\"A.PNG\"> -->\r\n<p title=\"A.PNG &amp; mehr\">&auml;"
        "\r\n<script>var a = 'A.PNG';</script><img   src = 'A.PNG'  alt=A.PNG >\r\n",
        { "A.PNG=>a.png" },
        "<!DOCTYPE html>\r\n<!-- <img src=\"A.PNG\"> -->\r\n<p title=\"A.PNG &amp; mehr\">&auml;"
        "\r\n<script>var a = 'A.PNG';</script><img   src = 'a.png'  alt=A.PNG >\r\n" },
    { "nothing_renamed", "<img src=\"A.PNG\">", { "B.PNG=>b.png" }, {} },
    { "other_host_left_alone", "<img src=\"http://example.org/A.PNG\">", { "A.PNG=>a.png" }, {} },
};

// Adds nothing to its base: it ties the row type to the tests and gives the suite its name.
class MendedPageOf : public testing::TestWithParam<MendRow>
{
};

// Where each target goes, by the table's renames.
NewNames namesBy(const QByteArrayList &renames)
{
    // Keyed by the whole old path from the root, with the whole new path as the value.
    QHash<QByteArray, QByteArray> after;
    for (const QByteArray &rename : renames) {
        // The first "=>" splits the entry, so each entry needs one. In "A.PNG=>a.png" it is found
        // at 5: the first five bytes are the old path, and what follows from byte 7 is the new
        // one.
        const qsizetype at = rename.indexOf("=>");
        after.insert(rename.left(at), rename.mid(at + 2));
    }
    // The map is captured by value because the returned function is called after this one has
    // ended and its local map is gone.
    return [after](const SitePath &target) -> std::optional<std::vector<QByteArray>> {
        // The names are joined in the form of the table's keys and then looked up byte for byte,
        // letter case included.
        const QByteArray path = QByteArrayList(target.names.begin(), target.names.end()).join('/');
        const auto it = after.constFind(path);
        // No value says that the target keeps its names. Only whole paths are matched, so renaming
        // "Bilder/A.PNG" does not rename a reference to the folder itself; the base_href row
        // therefore lists "Bilder" as an entry of its own.
        if (it == after.cend()) {
            return std::nullopt;
        }
        // The answer is the full path from the root, not just the last name, so that a folder
        // renamed on the way is told as well: "neue bilder/x.png" gives "neue bilder" and "x.png".
        std::vector<QByteArray> names;
        for (const QByteArray &name : it->split('/')) {
            names.push_back(name);
        }
        return names;
    };
}

// Turns a row's folder into the list of names that mendPage takes. Splitting "galerie/" gives
// "galerie" and an empty part after the slash, which is dropped; an empty folder gives one empty
// part and so no names, which is the root.
std::vector<QByteArray> folderOf(const QByteArray &folder)
{
    std::vector<QByteArray> names;
    for (const QByteArray &name : folder.split('/')) {
        if (!name.isEmpty()) {
            names.push_back(name);
        }
    }
    return names;
}

// Mends the row's page and compares all of its bytes, so a change outside the references fails
// too. The result is then mended again by the same renames. That finds nothing to do only because
// no new path in the table is also an old path of its row; a row that swapped two names would fail
// there.
TEST_P(MendedPageOf, HasItsReferencesRewrittenAndNothingElse)
{
    const MendRow &row = GetParam();
    const MendedPage mended
        = mendPage(row.page, row.kind, folderOf(row.folder), namesBy(row.renames));
    // Here an empty expected page means that nothing may change, so the outcome and the list of
    // changes are checked and the bytes are not compared.
    if (row.expected.isEmpty()) {
        EXPECT_EQ(mended.outcome, MendedPage::Outcome::Unchanged);
        EXPECT_TRUE(mended.changes.empty());
        return;
    }
    // Asserted, since comparing the bytes of a page that was not mended would only add a second,
    // misleading failure.
    ASSERT_EQ(mended.outcome, MendedPage::Outcome::Mended);
    EXPECT_EQ(mended.bytes.toStdString(), row.expected.toStdString());
    // Read again, the page is the same but for what was rewritten.
    EXPECT_EQ(mendPage(mended.bytes, row.kind, folderOf(row.folder), namesBy(row.renames)).outcome,
        MendedPage::Outcome::Unchanged);
}

// The tag as the name lets a single row be picked by a test filter, and names the row when it
// fails.
INSTANTIATE_TEST_SUITE_P(Table, MendedPageOf, testing::ValuesIn(mendRows),
    [](const testing::TestParamInfo<MendRow> &info) { return std::string(info.param.tag); });

// The changes are told with their lines, each reference as written before and after.
TEST(MendedPage, TellsEachChangeWithItsLine)
{
    // The image names the same file in src and in srcset, so that two equal changes on one line
    // have to be told one by one and not merged.
    const MendedPage mended = mendPage(
        "<p>\n<img src=\"Bilder/A.PNG\" srcset=\"Bilder/A.PNG 2x\">\n<a href=\"B.HTML#x\">b</a>",
        PageKind::Html, {}, namesBy({ "Bilder/A.PNG=>bilder/a.png", "B.HTML=>b.html" }));
    ASSERT_EQ(mended.outcome, MendedPage::Outcome::Mended);
    QByteArrayList told;
    for (const PageChange &change : mended.changes) {
        told << QByteArray::number(change.line) + ' ' + change.before + " -> " + change.after;
    }
    // A srcset change holds the address alone, without its "2x", while the link's change keeps its
    // "#x" on both sides.
    EXPECT_EQ(told,
        QByteArrayList({ "2 Bilder/A.PNG -> bilder/a.png", "2 Bilder/A.PNG -> bilder/a.png",
            "3 B.HTML#x -> b.html#x" }));
}

// A page in a character set that is not written is left as it is, and says why.
TEST(MendedPage, ACharsetThatIsNotWrittenLeavesThePage)
{
    // The byte order mark of UTF-16 in little-endian order. The loop then puts a zero byte after
    // each ASCII character, which makes it a UTF-16 code unit.
    QByteArray page = "\xff\xfe";
    // Going through a QByteArray leaves out the literal's closing zero, which a loop over the
    // literal itself would add to the page.
    for (const char c : QByteArray("<img src=\"A.PNG\">")) {
        page += c;
        page += '\0';
    }
    const MendedPage mended = mendPage(page, PageKind::Html, {}, namesBy({ "A.PNG=>a.png" }));
    EXPECT_EQ(mended.outcome, MendedPage::Outcome::CharsetNotWritten);
    EXPECT_TRUE(mended.bytes.isEmpty());
    // The reference is still found and listed, although no bytes are given back for the page.
    ASSERT_EQ(mended.changes.size(), 1u);
}

// Cut into the smallest pieces for its parser, a page is mended the same.
TEST(MendedPage, ALargePageIsMendedAcrossItsPieces)
{
    // Both pages grow side by side, row by row, and differ only in the attribute's value: row 7
    // has "Bild7.PNG" in one and "bild7.png" in the other.
    QByteArray page = "<table>";
    QByteArray expected = page;
    for (int k = 0; k < 20'000; ++k) {
        const QByteArray n = QByteArray::number(k);
        page += "<tr><td background=\"Bild" + n + ".PNG\">" + n + "</td></tr>\n";
        expected += "<tr><td background=\"bild" + n + ".png\">" + n + "</td></tr>\n";
    }
    // Computes each new name instead of looking it up in a table of 20,000 entries. The last name
    // alone is a full path here, because every picture lies in the root.
    const MendedPage mended = mendPage(page, PageKind::Html, {},
        [](const SitePath &target) -> std::optional<std::vector<QByteArray>> {
            return std::vector<QByteArray> { target.names.back().toLower() };
        });
    ASSERT_EQ(mended.outcome, MendedPage::Outcome::Mended);
    // One change for each row, so a reference lost or told twice where the page is cut shows up in
    // the count.
    EXPECT_EQ(mended.changes.size(), 20'000u);
    // Compared as a plain truth value, so that a failure does not print two pages of about a
    // megabyte each.
    EXPECT_TRUE(mended.bytes == expected);
}

} // namespace
} // namespace tarvolin
