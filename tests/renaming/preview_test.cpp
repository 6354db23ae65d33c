/*
 * Checks what the program foretells of a renaming run. A table of small folders is built in
 * memory, handed to forecast and turned by outcomeText into German sentences, which must match the
 * row word for word. Another test asks for the bare outcome on a store that counts names in UTF-16
 * units. The last one goes to the disk: predictAndRun gets random names in a fresh folder for each
 * mode, drawn from a seeded generator so that a failing seed can be repeated.
 */
#include "predictandrun.h"
#include "recordingview.h"

#include "platform/listing.h"
#include "platform/nativename.h"
#include "renaming/preview.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/runplace.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

// A folder as the prediction sees it, without a disk: its entries and its store.
FolderState folderStateOf(const Names &entries, bool ignoresCase, bool writable = true)
{
    FolderState result;
    for (const QByteArray &name : entries) {
        result.entries.insert(name);
    }
    result.store.ignoresCase = ignoresCase;
    result.store.writable = writable;
    // The rows on long names depend on this limit, and one expected sentence quotes it.
    result.store.nameMax = 255;
    return result;
}

// One folder, one mode and the sentences expected: one for each entry of files, in the same order.
// The entries of others can block a name but get no sentence.
struct Case
{
    const char *tag;
    RenameMode mode;
    Names files; // as listed, in the list's order
    Names others; // folders and hidden entries
    bool ignoresCase;
    QStringList outcomes;
    bool writable = true;
};

// Two rows turn on length. In upper case three letters grow from two bytes to three, so 250 + 3 *
// 3 = 259 bytes stand against a limit of 255. The 250 letters A would fit in lower case, but where
// case is ignored the change goes by way of a temporary name with "tarvolin~" in front, and 9 +
// 250 = 259 does not fit.
const Case cases[] = {
    { "lower/first_of_two_spellings_refused", RenameMode::optklein, { "A.txt", "a.txt" }, {}, false,
        { QStringLiteral("wird nicht umbenannt: „a.txt“ gibt es schon"),
            QStringLiteral("bleibt unverändert") } },
    { "lower/fat_changes_case_alone", RenameMode::optklein, { "Bild.JPG", "x.txt" }, {}, true,
        { QStringLiteral("wird zu „bild.jpg“"), QStringLiteral("bleibt unverändert") } },
    { "blanks/fat_second_refused_after_the_first", RenameMode::optspace,
        { "Meine Text Datei.txt", "Meine Textdatei.txt" }, {}, true,
        { QStringLiteral("wird zu „MeineTextDatei.txt“"),
            QStringLiteral("wird nicht umbenannt: „MeineTextDatei.txt“ gibt es dann schon (aus "
                           "„Meine Text Datei.txt“), und auf diesem Datenträger ist "
                           "„MeineTextdatei.txt“ derselbe Name") } },
    { "blanks/case_sensitive_both_renamed", RenameMode::optspace,
        { "Meine Text Datei.txt", "Meine Textdatei.txt" }, {}, false,
        { QStringLiteral("wird zu „MeineTextDatei.txt“"),
            QStringLiteral("wird zu „MeineTextdatei.txt“") } },
    { "blanks/name_freed_earlier_is_free", RenameMode::optspace, { "a b", "ab c" }, {}, false,
        { QStringLiteral("wird zu „ab“"), QStringLiteral("wird zu „abc“") } },
    { "blanks/folder_and_hidden_entry_in_the_way", RenameMode::optspace, { " .x", "a b" },
        { ".x", "ab" }, false,
        { QStringLiteral("wird nicht umbenannt: „.x“ gibt es schon"),
            QStringLiteral("wird nicht umbenannt: „ab“ gibt es schon") } },
    { "blanks/nothing_or_dots_left", RenameMode::optspace, { "   ", " .", " . .", "ok" }, {}, false,
        { QStringLiteral("wird nicht umbenannt: ohne Leerzeichen bliebe kein Name übrig"),
            QStringLiteral("wird nicht umbenannt: „.“ kann kein Dateiname sein"),
            QStringLiteral("wird nicht umbenannt: „..“ kann kein Dateiname sein"),
            QStringLiteral("bleibt unverändert") } },
    { "upper/longer_than_the_store_takes", RenameMode::optgroß,
        { QByteArray(250, 'a') + "\xc9\x90\xc9\x90\xc9\x90" }, {}, false,
        { QStringLiteral("wird nicht umbenannt: der neue Name wäre 259 Byte lang, dieser "
                         "Datenträger erlaubt höchstens 255") } },
    { "lower/fat_case_change_of_a_name_near_the_limit", RenameMode::optklein,
        { QByteArray(250, 'A') }, {}, true,
        { QStringLiteral("wird nicht umbenannt: der Name ist zu lang, um auf diesem Datenträger "
                         "nur seine Groß- und Kleinschreibung zu ändern") } },
    { "upper/folder_not_writable", RenameMode::optgroß, { "a", "B" }, {}, false,
        { QStringLiteral("wird nicht umbenannt: in diesem Ordner darf nichts umbenannt werden"),
            QStringLiteral("bleibt unverändert") },
        false },
};

class Prediction : public testing::TestWithParam<Case>
{
};

TEST_P(Prediction, TellsWhatTheRunDoes)
{
    const Case &c = GetParam();
    // The folder holds files and others together, while the forecast is asked about files alone:
    // "a b" is refused because "ab" is among the others.
    Names entries = c.files;
    entries.insert(entries.end(), c.others.begin(), c.others.end());
    const FolderState folder = folderStateOf(entries, c.ignoresCase, c.writable);
    // The order of files counts, since a forecast builds on the renames before it: where case is
    // ignored, "Meine Text Datei.txt" gets its new name and "Meine Textdatei.txt", coming second,
    // finds it taken.
    const std::vector<Forecast> predicted = forecast(c.mode, c.files, folder);
    QStringList outcomes;
    for (const Forecast &v : predicted) {
        outcomes << outcomeText(v, folder.store);
    }
    // Comparing whole lists also catches a missing or surplus forecast.
    EXPECT_EQ(outcomes, c.outcomes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Prediction, testing::ValuesIn(cases), [](const testing::TestParamInfo<Case> &info) {
        // GoogleTest allows no slash in the name of a parameter.
        std::string name = info.param.tag;
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    });

TEST(Prediction, CountsUtf16WhereTheStoreDoes)
{
    FolderState folder = folderStateOf({}, true);
    folder.store.countsUtf16 = true;
    // 255 characters of two bytes each: too long in bytes, not in UTF-16 units.
    QByteArray name;
    for (int k = 0; k < 255; ++k) {
        name += "\xc3\xa4";
    }
    // Without its blank the name has 255 units, exactly the limit; counted in bytes it would have
    // 510.
    folder.entries.insert(name + " ");
    EXPECT_EQ(
        forecast(RenameMode::optspace, { name + " " }, folder).at(0).outcome, Outcome::Renamed);
    // One letter more makes 256 units, one over the limit.
    folder.entries.insert(name + "x");
    EXPECT_EQ(
        forecast(RenameMode::optklein, { name + "X" }, folder).at(0).outcome, Outcome::TooLong);
}

// Names a run may make that Windows would not let other programs reach: trailing dots and blanks,
// device names with and without an extension. Elsewhere they are names like any other.
const test::Alphabet unreachableNames {
    { "a", "A", "b", " ", ".", "CON", "nul", "Com1", "lpt9", ".txt", "\xc3\xa4", "-" }, false
};

// What the forecast says of them is what the run does, on the tests' own store.
TEST(PredictionOnDisk, RandomFoldersOfNamesEndingInDotsBlanksOrDevices)
{
    for (unsigned seed = 1; seed <= 25; ++seed) {
        std::mt19937 random(seed);
        const Names files = test::randomFiles(random, unreachableNames, 12);
        for (const RenameMode mode : test::modes) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", mode " + std::to_string(int(mode)));
            // A new folder for each mode, since a run leaves its files renamed.
            const test::TempDir folder;
            test::predictAndRun(folder.path(), files, mode);
            // A fatal failure inside predictAndRun ends that function alone, so the loops must
            // stop themselves.
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

} // namespace
} // namespace tarvolin
