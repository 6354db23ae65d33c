#include "renaming/namerules.h"
#include "renaming/renamemode.h"

#include <set>

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

// tag becomes part of the test's name, so it may hold only letters, digits and underscores, and no
// two rows may share one.
struct CaseRow
{
    const char *tag;
    QByteArray altname;
    QByteArray klein;
    QByteArray groß;
};

class CaseRules : public testing::TestWithParam<CaseRow>
{
};

TEST_P(CaseRules, MapEveryCharacterOfTheWholeName)
{
    const CaseRow &row = GetParam();
    EXPECT_EQ(lowerCaseRule(row.altname), row.klein);
    EXPECT_EQ(upperCaseRule(row.altname), row.groß);
    // Written in place over a longer name, as a run reuses its buffer, and over an empty one.
    for (QByteArray buffer :
        { QByteArray("Ein längerer Name davor, der nicht bleiben darf.txt"), QByteArray() }) {
        lowerCaseRule(row.altname, buffer);
        EXPECT_EQ(buffer, row.klein);
        // The buffer still holds the lower-case name here, so this call replaces text even in the
        // round that began empty.
        upperCaseRule(row.altname, buffer);
        EXPECT_EQ(buffer, row.groß);
    }
}

// A \x escape takes in every hex digit after it, so "\xc1a" would be read as one escape; splitting
// the literal ends it before the "a". In longer_in_upper_case four bytes become six, so a rule may
// not assume that the old length is enough.
INSTANTIATE_TEST_SUITE_P(Names, CaseRules,
    testing::Values(CaseRow { "extension", "Bild.JPG", "bild.jpg", "BILD.JPG" },
        CaseRow { "not_letters", "brief-01_a.txt", "brief-01_a.txt", "BRIEF-01_A.TXT" },
        CaseRow { "umlauts", "Übersicht Ärger öl.TXT", "übersicht ärger öl.txt",
            "ÜBERSICHT ÄRGER ÖL.TXT" },
        // ß has no one-character upper case: it stays, so the name keeps its length.
        CaseRow { "sharp_s", "Straße.txt", "straße.txt", "STRAßE.TXT" },
        CaseRow { "greek", "Σοφία.doc", "σοφία.doc", "ΣΟΦΊΑ.DOC" },
        CaseRow { "blanks_and_tabs_kept", " a\tB .x", " a\tb .x", " A\tB .X" },
        // Bytes that are not UTF-8 (a Latin-1 "ä", a lone continuation byte) pass unchanged.
        CaseRow { "invalid_utf8",
            "Gr\xe4"
            "n\x80X.txt",
            "gr\xe4"
            "n\x80x.txt",
            "GR\xe4"
            "N\x80X.TXT" },
        CaseRow { "overlong_form",
            "\xc0\xc1"
            "a",
            "\xc0\xc1"
            "a",
            "\xc0\xc1"
            "A" },
        CaseRow { "four_byte",
            "\xf0\x90\x90\x80"
            "a",
            "\xf0\x90\x90\xa8"
            "a",
            "\xf0\x90\x90\x80"
            "A" }, // Deseret capital/small long i
        // "ȿ" takes two bytes, its upper case "Ȿ" three.
        CaseRow { "longer_in_upper_case", "\xc8\xbf\xc8\xbf", "\xc8\xbf\xc8\xbf",
            "\xe2\xb1\xbe\xe2\xb1\xbe" },
        CaseRow { "empty", "", "", "" }),
    [](const testing::TestParamInfo<CaseRow> &info) { return std::string(info.param.tag); });

struct BlankRow
{
    const char *tag;
    QByteArray altname;
    QByteArray neuername;
    // True as soon as a blank was dropped, even if nothing else is left: three blanks give an
    // empty name and true.
    bool leerzeichengefunden;
};

class BlankRule : public testing::TestWithParam<BlankRow>
{
};

TEST_P(BlankRule, DropsOnlyTheSpaceCharacter)
{
    const BlankRow &row = GetParam();
    const BlankRuleResult result = blankRule(row.altname);
    EXPECT_EQ(result.neuername, row.neuername);
    EXPECT_EQ(result.leerzeichengefunden, row.leerzeichengefunden);
    QByteArray buffer = "Ein längerer Name davor, der nicht bleiben darf.txt";
    // This form returns only the flag and leaves the name in the buffer.
    EXPECT_EQ(blankRule(row.altname, buffer), row.leerzeichengefunden);
    EXPECT_EQ(buffer, row.neuername);
}

// Only the byte 0x20 counts as a blank. The tab and the no-break space (C2 A0) stay, and the flag
// stays false for them.
INSTANTIATE_TEST_SUITE_P(Names, BlankRule,
    testing::Values(BlankRow { "inner", "Meine Text Datei.txt", "MeineTextDatei.txt", true },
        BlankRow { "one", "Meine Textdatei.txt", "MeineTextdatei.txt", true },
        BlankRow { "leading_trailing", " a b .txt", "ab.txt", true },
        BlankRow { "none", "Bild.JPG", "Bild.JPG", false },
        BlankRow { "other_white_space_stays",
            "a\tb\xc2\xa0"
            "c.txt",
            "a\tb\xc2\xa0"
            "c.txt",
            false },
        BlankRow { "only_blanks", "   ", "", true },
        BlankRow { "invalid_utf8_kept", "a \xff b",
            "a\xff"
            "b",
            true }),
    [](const testing::TestParamInfo<BlankRow> &info) { return std::string(info.param.tag); });

// What tells the modes apart is read back or typed by the user: two modes may not share it. The
// journal names a run by its word, the terminal takes the option's names, the window's keys the
// letter after "&".
TEST(ModeRows, EachModesWordsAreItsOwn)
{
    std::set<QByteArray> journalWords;
    std::set<QString> optionNames;
    std::set<QChar> accelerators;
    for (const RenameMode mode : allModes) {
        SCOPED_TRACE(journalMode(mode).toStdString());
        EXPECT_TRUE(journalWords.insert(journalMode(mode)).second);
        for (const QString &name : terminalOptionNames(mode)) {
            EXPECT_TRUE(optionNames.insert(name).second) << name.toStdString();
        }
        const QString caption = optionCaption(mode);
        const qsizetype at = caption.indexOf(u'&');
        ASSERT_GE(at, 0);
        EXPECT_TRUE(accelerators.insert(caption.at(at + 1).toLower()).second);
        EXPECT_FALSE(optionTip(mode).isEmpty());
    }
}

// The restore reads the log back by the rule of the one mode that logs, which is the blank rule.
TEST(ModeRows, TheLogIsTheBlankRemovals)
{
    EXPECT_TRUE(logsNames(loggingMode));
    EXPECT_TRUE(asksFirst(loggingMode));
    for (const RenameMode mode : allModes) {
        EXPECT_EQ(logsNames(mode), mode == loggingMode);
    }
    EXPECT_EQ(newNameFor(loggingMode, "Mein Bild .JPG"), blankRule("Mein Bild .JPG").neuername);
}

} // namespace
} // namespace tarvolin
