/*
 * Tests the case handling of file names held as bytes: a table of pairs for equalIgnoringCase(),
 * then a round trip through upperCaseName() and lowerCaseName(). The literals outside ASCII rely
 * on this source being compiled as UTF-8.
 */
#include "platform/casemapping.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

struct FoldRow
{
    const char *tag;
    QByteArray a;
    QByteArray b;
    bool equal;
};

class EqualIgnoringCase : public testing::TestWithParam<FoldRow>
{
};

TEST_P(EqualIgnoringCase, ComparesByFoldedCharacters)
{
    EXPECT_EQ(equalIgnoringCase(GetParam().a, GetParam().b), GetParam().equal);
    // Swapped arguments must give the same answer, so folding just one side would fail here.
    EXPECT_EQ(equalIgnoringCase(GetParam().b, GetParam().a), GetParam().equal);
}

// The sigma row needs real folding: a final "ς" and a "Σ" must meet in one form. Bytes that are
// not valid UTF-8 must match exactly, while the letters around them still fold.
INSTANTIATE_TEST_SUITE_P(Names, EqualIgnoringCase,
    testing::Values(FoldRow { "ascii", "Bild.JPG", "bild.jpg", true },
        FoldRow { "umlaut", "Ärger.txt", "äRGER.TXT", true },
        FoldRow { "different_letters", "a.txt", "b.txt", false },
        FoldRow { "blank_counts", "Meine Text Datei.txt", "MeineTextDatei.txt", false },
        FoldRow { "final_sigma", "ΟΔΟΣ", "οδος", true },
        FoldRow { "invalid_bytes_compared_as_they_are", "a\xff", "A\xff", true },
        FoldRow { "invalid_bytes_differ", "a\xfe", "A\xff", false }),
    [](const testing::TestParamInfo<FoldRow> &info) { return std::string(info.param.tag); });

// Upper case followed by lower case comes back to the lower-case name: nothing expands.
TEST(CaseMapping, LowerCaseUndoesUpperCase)
{
    // Were "ß" to become "SS", the way back would give "strasse.txt".
    for (const QByteArray name : { "straße.txt", "übel ärger.jpg", "ǆ.txt", "ﬁle.txt" }) {
        EXPECT_EQ(lowerCaseName(upperCaseName(name)), lowerCaseName(name)) << name.constData();
    }
}

} // namespace
} // namespace tarvolin
