/*
 * Resolves references as they stand in a page and checks which path of the site each leads to, or
 * that it leads to none. Every table row pairs a reference with its page's folder; the one
 * parameterised test passes both to sitePath, flattens the result into a string and compares that
 * with the row's. A new case needs only a new row.
 */
#include "links/sitepath.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

struct PathRow
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *tag;
    QByteArray reference;
    QByteArray folder; // of the page, from the root
    QByteArray expected; // the names joined by "|", "/" at the end for a folder; "-" for none
};

// Climbing too far gives no path for "../a.png", while "/../a.png" stops at the root and gives
// "a.png". In an expected name, a hex digit right after a \x escape would be read into it; such a
// literal must be split.
const PathRow pathRows[] = {
    { "relative", "Bilder/a.png", "", "Bilder|a.png" },
    { "relative_in_subfolder", "a.png", "galerie/", "galerie|a.png" },
    { "parent", "../Bilder/a.png", "galerie/", "Bilder|a.png" },
    { "from_root", "/Bilder/a.png", "galerie/fotos/", "Bilder|a.png" },
    { "dot", "./a.png", "g/", "g|a.png" },
    { "percent_blank", "Meer%20Blick.png", "", "Meer Blick.png" },
    { "percent_bytes_not_utf8", "%E9t%E9.png", "", "\xe9t\xe9.png" },
    { "percent_upper_and_lower", "%c3%BC.png", "", "\xc3\xbc.png" },
    { "percent_broken_stays", "100%.png", "", "100%.png" },
    // An escape that ends its segment, or the reference, counts as any other.
    { "percent_ends_a_folder", "Caf%C3%A9/", "", "Caf\xc3\xa9/" },
    { "percent_ends_a_folder_on_the_way", "Caf%C3%A9/a.png", "", "Caf\xc3\xa9|a.png" },
    { "percent_ends_the_reference", "a%41", "", "aA" },
    { "percent_cut_short_at_the_end", "a%4", "", "a%4" },
    { "percent_slash_is_in_the_name", "a%2Fb.png", "", "a/b.png" },
    { "query_cut", "a.html?x=1", "", "a.html" },
    { "fragment_cut", "a.html#oben", "", "a.html" },
    { "query_after_fragment", "a.html#x?y", "", "a.html" },
    { "folder", "galerie/", "", "galerie/" },
    { "parent_folder", "..", "galerie/", "/" },
    { "root", "/", "galerie/", "/" },
    { "backslash", "Bilder\\a.png", "", "Bilder|a.png" },
    { "blanks_around", "  a.png\n", "", "a.png" },
    { "tab_inside_dropped", "a\t.png", "", "a.png" },
    { "double_slash_inside", "Bilder//a.png", "", "Bilder|a.png" },
    { "encoded_dots", "%2e%2E/a.png", "g/", "a.png" },
    { "root_above_stays_at_root", "/../a.png", "", "a.png" },
    { "relative_above_root", "../a.png", "", "-" },
    { "other_host", "http://example.org/a.png", "", "-" },
    { "other_host_upper", "HTTPS://example.org/a.png", "", "-" },
    { "scheme_relative", "//example.org/a.png", "", "-" },
    { "mailto", "mailto:a@b.example", "", "-" },
    { "javascript", "javascript:void(0)", "", "-" },
    { "data", "data:image/png;base64,AAAA", "", "-" },
    { "fragment_only", "#oben", "", "-" },
    { "query_only", "?seite=2", "", "-" },
    { "empty", "", "", "-" },
    { "colon_later_is_no_scheme", "a/b:c.png", "", "a|b:c.png" },
};

class SitePaths : public testing::TestWithParam<PathRow>
{
};

TEST_P(SitePaths, AreWhereTheServerLooks)
{
    const PathRow &row = GetParam();
    const std::optional<SitePath> path = sitePath(row.reference, folderNames(row.folder));
    // Stays "-" only without a path: for "/" the names join to an empty string, and the folder
    // flag makes it "/".
    QByteArray shown = "-";
    if (path) {
        // Joined by "|" because a name may itself hold a "/": "a%2Fb.png" is one name, "a/b.png",
        // not two.
        shown = QByteArrayList(path->names.begin(), path->names.end()).join('|');
        if (path->folder) {
            shown += '/';
        }
    }
    EXPECT_EQ(shown.toStdString(), row.expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, SitePaths, testing::ValuesIn(pathRows),
    [](const testing::TestParamInfo<PathRow> &info) { return std::string(info.param.tag); });

} // namespace
} // namespace tarvolin
