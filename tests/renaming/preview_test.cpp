/*
 * Compares the forecast of a rename run with expected texts and with what a real run does. The
 * table cases build a folder's state in memory and check the outcome text of each file. The tests
 * on disk create random files, take the forecast from the folder's listing, let a RenameRun work
 * on the same folder through a RecordingView, and then compare failures, names and contents. Each
 * file holds its own first name, so a file that lost its content to another is noticed.
 */
#include "recordingview.h"

#include "platform/listing.h"
#include "platform/nativename.h"
#include "renaming/preview.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/windowstate.h"
#include "support/exfatmount.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    // The limit counts bytes as long as countsUtf16 is not set. In
    // upper/longer_than_the_store_takes, 250 letters of one byte and three whose upper case takes
    // three bytes make 250 + 9 = 259, which is over 255.
    result.store.nameMax = 255;
    return result;
}

// outcomes has one text for each entry of files, in the same order. writable stands last with a
// default, so that only the row for a folder without write permission has to give it.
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

// The order of files matters, because a rename changes what later files meet. On a store that
// ignores case, "Meine Text Datei.txt" takes "MeineTextDatei.txt" first, so "MeineTextdatei.txt"
// is taken for the second file; with case-sensitive names both go through. A name the rule leaves
// alone is reported as unchanged even in a folder without write permission, as "B" shows. A change
// of case alone needs room beyond the name itself: 250 bytes are refused there although the limit
// is 255.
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
    // The folder holds the files to be renamed as well as the others, since either kind can occupy
    // a new name.
    Names entries = c.files;
    entries.insert(entries.end(), c.others.begin(), c.others.end());
    const FolderState folder = folderStateOf(entries, c.ignoresCase, c.writable);
    const std::vector<Forecast> predicted = forecast(c.mode, c.files, folder);
    QStringList outcomes;
    for (const Forecast &v : predicted) {
        outcomes << outcomeText(v, folder.store);
    }
    // Comparing the whole lists also catches a forecast that is missing or one too many.
    EXPECT_EQ(outcomes, c.outcomes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Prediction, testing::ValuesIn(cases), [](const testing::TestParamInfo<Case> &info) {
        // Test names may hold only letters, digits and underscores, so "upper/folder_not_writable"
        // becomes "upper_folder_not_writable".
        std::string name = info.param.tag;
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    });

// The table cases run under the suite name Cases/Prediction, so this plain test does not mix two
// fixture classes in one suite.
TEST(Prediction, CountsUtf16WhereTheStoreDoes)
{
    FolderState folder = folderStateOf({}, true);
    folder.store.countsUtf16 = true;
    // 255 characters of two bytes each: too long in bytes, not in UTF-16 units.
    QByteArray name;
    for (int k = 0; k < 255; ++k) {
        name += "\xc3\xa4";
    }
    folder.entries.insert(name + " ");
    // Without the blank, the name has 510 bytes but exactly 255 UTF-16 units, so it just fits.
    EXPECT_EQ(
        forecast(RenameMode::optspace, { name + " " }, folder).at(0).outcome, Outcome::Renamed);
    folder.entries.insert(name + "x");
    // The added letter makes 256 units, one more than the store takes.
    EXPECT_EQ(
        forecast(RenameMode::optklein, { name + "X" }, folder).at(0).outcome, Outcome::TooLong);
}

// Random folders: the pieces names are made of, so that names often differ only in letter case
// or blanks, hold "ß" or other letters whose forms differ in length, or are not UTF-8.
struct Alphabet
{
    std::vector<QByteArray> pieces;
    // Lets about one in six of the newly composed names be padded to a length near 255 bytes.
    bool longNames;
};

// C9 90 grows from two bytes to three in upper case, C8 BA in lower case, so long names can pass
// the limit in either direction.
const Alphabet anyName { { "a", "A", "b", "B", " ", "  ", ".txt", ".TXT", "\xc3\x9f", "\xc3\xa4",
                             "\xc3\x84", "\xc9\x90", "\xc8\xba", "1", "-", "\xff", "." },
    true };
// exFAT's own table of letter case knows "ä" and "Ä", not the letters whose pairs came into
// Unicode later ("ɐ" and "Ɐ" are two names there); names that are not UTF-8 it refuses.
const Alphabet exfatName { { "a", "A", "b", "B", " ", "  ", ".txt", ".TXT", "\xc3\x9f", "\xc3\xa4",
                               "\xc3\x84", "1", "-", "." },
    true };

// Draws until count different names are found. The same seed gives the same names with the same
// standard library; another library's distribution may draw differently, so a seed from a failure
// message is only good for the build that printed it.
Names randomFiles(std::mt19937 &random, const Alphabet &alphabet, int count)
{
    // n must be at least 1: for 0, n - 1 would wrap round to the largest size_t.
    const auto pick
        = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    Names names;
    while (int(names.size()) < count) {
        QByteArray name;
        if (!names.empty() && pick(3) == 0) {
            // Another spelling or other blanks of a name already there.
            name = names[pick(names.size())];
            // Only ASCII letters change, by the distance of 32 between "a" (97) and "A" (65). The
            // bytes of longer UTF-8 letters lie outside both ranges and stay whole.
            for (char &c : name) {
                if (c >= 'a' && c <= 'z' && pick(2) == 0) {
                    c = char(c - 32);
                } else if (c >= 'A' && c <= 'Z' && pick(2) == 0) {
                    c = char(c + 32);
                }
            }
            // The position runs from 0 up to the size, so the blank may also stand at the front or
            // at the end.
            name.insert(qsizetype(pick(size_t(name.size()) + 1)), ' ');
        } else {
            const size_t length = 1 + pick(5);
            for (size_t k = 0; k < length; ++k) {
                name += alphabet.pieces[pick(alphabet.pieces.size())];
            }
            if (alphabet.longNames && pick(6) == 0) {
                // Near the limit: case mapping may make it longer than the store takes.
                name = QByteArray(qsizetype(240 + pick(10)), 'x') + name;
                // The cut counts bytes and can split a letter: 248 times "x" and four "ä" make 256
                // bytes, and the last "ä" loses its second byte.
                name.truncate(255);
            }
        }
        // The size is checked again because the added blank can turn a name of 255 bytes into one
        // of 256. Names with a leading dot would be hidden entries, which do not count among the
        // files.
        if (isPlainName(name) && !name.startsWith('.') && name.size() <= 255
            && std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    return names;
}

// Makes the files in folder (each holding its own name), predicts a run of mode, runs it, and
// checks that what was predicted happened.
void predictAndRun(const QByteArray &folder, const Names &files, RenameMode mode)
{
    for (const QByteArray &name : files) {
        // The x in the mode makes fopen fail for a name that exists. Where case is ignored, the
        // second of two spellings is therefore not created, and the first keeps its content.
        const QByteArray path = folder + name;
        // The store may refuse a name (fusefat, "ß" on FAT); the folder holds what it took.
        if (FILE *file = std::fopen(path.constData(), "wbx")) {
            std::fwrite(name.constData(), 1, size_t(name.size()), file);
            std::fclose(file);
        }
    }
    const Result<FolderListing> listing = listFolder(folder, LeftOversShown::AsTidied);
    // A failed ASSERT leaves only this function, so the callers ask HasFailure before they go on.
    ASSERT_TRUE(listing.ok());
    const Result<FolderState> before = folderState(folder, listing->files, listing->others);
    ASSERT_TRUE(before.ok());
    // Has to come before the run, which changes the folder the forecast is about.
    const std::vector<Forecast> predicted = forecast(mode, listing->files, *before);

    // The program's folder lies apart from the renamed one, so a log written there is not among
    // the entries compared at the end.
    const test::TempDir programDir;
    test::RecordingView view;
    // The run gets the files in the order the forecast had, so predicted[k] belongs to
    // listing->files[k]. answers stays empty, which means yes to each question.
    view.files = listing->files;
    view.mode = mode;
    WindowState state;
    state.pfad = folder;
    state.programmpfad = programDir.path();
    const test::FixedClock clock;
    RenameLog log(state, view, clock);
    RenameRun(state, view, log).cmdgo_Click();

    Names refused;
    Names after = listing->others;
    for (size_t k = 0; k < predicted.size(); ++k) {
        const QByteArray &altname = listing->files[k];
        const Forecast &v = predicted[k];
        if (v.refused()) {
            refused.push_back(altname);
        }
        // A refused or unchanged file is expected under its old name.
        const QByteArray name = v.outcome == Outcome::Renamed ? v.neuername : altname;
        after.push_back(name);
        // The list of names alone would not show that two files had changed places; the content
        // does.
        EXPECT_EQ(test::contentOf(folder + name), altname)
            << "the file once called " << altname.constData();
    }
    // Refusals were collected in listing order, while the view keeps its failures sorted by bytes.
    std::sort(refused.begin(), refused.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(view.failures, refused);
    EXPECT_EQ(test::entriesOf(folder), after);
}

constexpr RenameMode modes[] = { RenameMode::optklein, RenameMode::optgroß, RenameMode::optspace };

TEST(PredictionOnDisk, RandomFoldersOnACaseSensitiveStore)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        const Names files = randomFiles(random, anyName, 12);
        // The three modes get the same twelve names, each in a fresh folder, since a run leaves
        // renamed files behind.
        for (const RenameMode mode : modes) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", mode " + std::to_string(int(mode)));
            const test::TempDir folder;
            predictAndRun(folder.path(), files, mode);
            // Stops at the first folder that differs; the trace has put its seed and mode into the
            // message.
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

TEST(PredictionOnDisk, RandomFoldersOnExfat)
{
    TARVOLIN_REQUIRE_EXFAT();
    const test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        const Names files = randomFiles(random, exfatName, 12);
        for (const RenameMode mode : modes) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", mode " + std::to_string(int(mode)));
            // The folders share one mount, and mkdir fails for a name that exists, so seed and
            // mode both go into the name.
            const QByteArray folder
                = exfat.path() + "r" + QByteArray::number(seed) + QByteArray::number(int(mode));
            ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
            predictAndRun(folder + '/', files, mode);
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

} // namespace
} // namespace tarvolin
