#include "recordingview.h"

#include "platform/filesystem.h"
#include "platform/listing.h"
#include "renaming/logrestore.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/runplace.h"
#include "support/exfatmount.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;
using Kind = LogLine::Kind;
using Outcome = RestoreOutcome;

const QByteArray row = "07.03.2026    09:05         ";

TEST(ReadLog, TellsRowsFromDamagedAndForeignLines)
{
    const QByteArray log = logHeader() + row + "/d/a b.txt\r\n" // 3
        + row + "\"/d/x\\ny\\x01 \\\"z\\\\\"\r\n" // 4: quoted
        + "\r\n" // 5: empty, left out
        + row + "/d/lf only\n" // 6
        + "Hallo Welt\r\n" // 7: another program's
        + "2026-03-07    09:05         /d/a b\r\n" // 8
        + row + "d/relative path\r\n" // 9
        + row + "\"/d/unknown \\q escape\"\r\n" // 10
        + row + "\"/d/never closed\r\n" // 11
        + row + "\"/d/x\\x4\"\r\n" // 12: a hex digit short
        + "07.03.2026   09:05          /d/a b\r\n" // 13: zones shifted
        + logHeader() // 14, 15: a second header where the log was made anew
        + row + "/d/cut off"; // 16

    struct Expected
    {
        qsizetype number;
        Kind kind;
        QByteArray path;
    };
    const Expected expected[] = {
        { 1, Kind::Header, {} },
        { 2, Kind::Header, {} },
        { 3, Kind::Row, "/d/a b.txt" },
        { 4, Kind::Row, "/d/x\ny\x01 \"z\\" },
        { 6, Kind::Damaged, {} },
        { 7, Kind::Damaged, {} },
        { 8, Kind::Damaged, {} },
        { 9, Kind::Damaged, {} },
        { 10, Kind::Damaged, {} },
        { 11, Kind::Damaged, {} },
        { 12, Kind::Damaged, {} },
        { 13, Kind::Damaged, {} },
        { 14, Kind::Header, {} },
        { 15, Kind::Header, {} },
        { 16, Kind::Damaged, {} },
    };
    const std::vector<LogLine> lines = readLog(log);
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(lines[k].text.toStdString());
        EXPECT_EQ(lines[k].number, expected[k].number);
        EXPECT_EQ(lines[k].kind, expected[k].kind);
        EXPECT_EQ(lines[k].path, expected[k].path);
    }
    EXPECT_EQ(lines[5].text, "Hallo Welt");
    EXPECT_EQ(lines[4].text, row + "/d/lf only");
}

// What a restore reported for one row.
struct Reported
{
    qsizetype line;
    QByteArray oldName;
    Outcome outcome;
    QByteArray nowNamed = {};

    friend bool operator==(const Reported &, const Reported &) = default;
    friend void PrintTo(const Reported &r, std::ostream *os)
    {
        *os << "{" << r.line << ", " << r.oldName.toStdString() << ", " << int(r.outcome) << ", "
            << r.nowNamed.toStdString() << "}";
    }
};

// Restores by the log, given as its content, from a file of its own.
std::vector<Reported> restore(const QByteArray &log, bool probe)
{
    const test::TempDir logDir;
    logDir.createFile("Mit_Leerzeichen.log", log);
    const Result<ReadFile> opened = ReadFile::open(logDir.path() + "Mit_Leerzeichen.log");
    EXPECT_TRUE(opened.ok());
    std::vector<Reported> reported;
    if (opened) {
        EXPECT_TRUE(restoreBlanks(*opened, probe, [&](const RestoreStep &step) {
            reported.push_back({ step.line.number, step.oldName, step.outcome, step.nowNamed });
        }).ok());
    }
    return reported;
}

// Every entry of folder with its content.
std::map<QByteArray, QByteArray> snapshot(const QByteArray &folder)
{
    std::map<QByteArray, QByteArray> files;
    for (const QByteArray &name : test::entriesOf(folder)) {
        files[name] = test::contentOf(folder + name);
    }
    return files;
}

// Blank removal over folder by the run behind "&Go !", with its log in programFolder; returns
// the log.
QByteArray removeBlanks(const QByteArray &folder, const QByteArray &programFolder)
{
    test::RecordingView view;
    view.mode = RenameMode::optspace;
    Result<std::vector<QByteArray>> files = listFiles(folder);
    EXPECT_TRUE(files.ok());
    view.files = std::move(*files);
    RunPlace state;
    state.pfad = folder;
    state.programmpfad = programFolder;
    const test::FixedClock clock;
    RenameLog log(state, view, clock);
    EXPECT_TRUE(log.log_neu().ok());
    RenameRun(state, view, log).run();
    return test::contentOf(log.path());
}

// The round trip on one store: blank removal, then changes by others, then the restore. Every
// file holds its original name as content, so that a file overwritten or mixed up would show.
void roundTrip(const QByteArray &folder, const Names &extra, const std::vector<Reported> &expected,
    const std::map<QByteArray, QByteArray> &after)
{
    const test::TempDir programDir;
    for (const QByteArray &name : Names { "a b", "a  b", "Alt Datei.txt", "Bild 1.JPG",
             "Meine  Text  Datei.txt", "ohne.txt", "x y.txt" }) {
        test::createFileIn(folder, name, name);
    }
    for (const QByteArray &name : extra) {
        test::createFileIn(folder, name, name);
    }
    const QByteArray log = removeBlanks(folder, programDir.path());

    // Afterwards: one file deleted, one renamed by the lower-case rule, one old name taken anew.
    ASSERT_EQ(std::remove((folder + "AltDatei.txt").constData()), 0);
    Result<Folder> opened = Folder::open(folder);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(opened->rename("Bild1.JPG", "bild1.jpg").ok());
    test::createFileIn(folder, "x y.txt", "new");

    const auto before = snapshot(folder);
    EXPECT_EQ(restore(log, true), expected) << "the probe tells what the restore does";
    EXPECT_EQ(snapshot(folder), before) << "the probe changes nothing";

    EXPECT_EQ(restore(log, false), expected);
    EXPECT_EQ(snapshot(folder), after);
    EXPECT_EQ(test::contentOf(programDir.path() + logFileName), log) << "the log stays as it is";

    // Once more: what was restored is skipped, the rest is reported as before.
    std::vector<Reported> again = expected;
    for (Reported &r : again) {
        if (r.outcome == Outcome::Restored) {
            r.outcome = Outcome::AlreadyRestored;
        }
    }
    EXPECT_EQ(restore(log, false), again);
    EXPECT_EQ(snapshot(folder), after);
}

TEST(RestoreBlanks, RoundTripOnACaseSensitiveStore)
{
    const test::TempDir dir;
    // Rows in the list's order from line 3: "a  b" (whose new name "a b" then cannot take),
    // "Alt Datei.txt", "Bild 1.JPG", the name that is not UTF-8, "Meine  Text  Datei.txt",
    // "x y.txt"; the restore goes newest first.
    const QByteArray latin1 = "caf\xe9 au lait.txt";
    roundTrip(dir.path(), { latin1 },
        {
            { 8, "x y.txt", Outcome::OldNameTaken },
            { 7, "Meine  Text  Datei.txt", Outcome::Restored },
            { 6, latin1, Outcome::Restored },
            { 5, "Bild 1.JPG", Outcome::RenamedSince, "bild1.jpg" },
            { 4, "Alt Datei.txt", Outcome::Missing },
            { 3, "a  b", Outcome::Restored },
        },
        {
            { "Meine  Text  Datei.txt", "Meine  Text  Datei.txt" },
            { "a  b", "a  b" },
            { "a b", "a b" },
            { "bild1.jpg", "Bild 1.JPG" },
            { latin1, latin1 },
            { "ohne.txt", "ohne.txt" },
            { "x y.txt", "new" },
            { "xy.txt", "x y.txt" },
        });
}

TEST(RestoreBlanks, RoundTripOnExfat)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    // On FAT neither "Meine Text Datei.txt" nor "Meine Textdatei.txt" can lose its blanks:
    // "Meine  Text  Datei.txt", first in the list, took "MeineTextDatei.txt".
    roundTrip(exfat.path(), { "Meine Text Datei.txt", "Meine Textdatei.txt" },
        {
            { 7, "x y.txt", Outcome::OldNameTaken },
            { 6, "Meine  Text  Datei.txt", Outcome::Restored },
            { 5, "Bild 1.JPG", Outcome::RenamedSince, "bild1.jpg" },
            { 4, "Alt Datei.txt", Outcome::Missing },
            { 3, "a  b", Outcome::Restored },
        },
        {
            { "Meine  Text  Datei.txt", "Meine  Text  Datei.txt" },
            { "Meine Text Datei.txt", "Meine Text Datei.txt" },
            { "Meine Textdatei.txt", "Meine Textdatei.txt" },
            { "a  b", "a  b" },
            { "a b", "a b" },
            { "bild1.jpg", "Bild 1.JPG" },
            { "ohne.txt", "ohne.txt" },
            { "x y.txt", "new" },
            { "xy.txt", "x y.txt" },
        });
}

// The old name is there in another letter case: a store that tells case apart takes the old name
// back, one that ignores case has it taken. The probe asks the store and says the same.
void oldNameInAnotherCase(const QByteArray &folder, Outcome expected, const Names &after)
{
    test::createFileIn(folder, "MeineTextDatei.txt", "ohne");
    test::createFileIn(folder, "meine text datei.txt", "andere");
    const QByteArray log = logHeader() + row + folder + "Meine Text Datei.txt\r\n";
    const std::vector<Reported> reported { { 3, "Meine Text Datei.txt", expected } };
    EXPECT_EQ(restore(log, true), reported);
    EXPECT_EQ(restore(log, false), reported);
    EXPECT_EQ(test::entriesOf(folder), after);
    EXPECT_EQ(test::contentOf(folder + "meine text datei.txt"), "andere");
}

TEST(RestoreBlanks, OldNameInAnotherCaseOnACaseSensitiveStore)
{
    const test::TempDir dir;
    oldNameInAnotherCase(
        dir.path(), Outcome::Restored, { "Meine Text Datei.txt", "meine text datei.txt" });
}

TEST(RestoreBlanks, OldNameInAnotherCaseOnExfat)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    oldNameInAnotherCase(
        exfat.path(), Outcome::OldNameTaken, { "MeineTextDatei.txt", "meine text datei.txt" });
}

TEST(RestoreBlanks, NameSeveralRowsShareGoesToTheFileThatTookItLast)
{
    const test::TempDir dir;
    const QByteArray d = dir.path();
    dir.createFile("ab", "the later one");
    const QByteArray log = logHeader() + row + d + "a b\r\n" + row + d + "a  b\r\n";
    EXPECT_EQ(restore(log, false),
        (std::vector<Reported> {
            { 4, "a  b", Outcome::Restored }, { 3, "a b", Outcome::Missing } }));
    EXPECT_EQ(snapshot(d), (std::map<QByteArray, QByteArray> { { "a  b", "the later one" } }));
}

TEST(RestoreBlanks, DamagedLinesAndRowsOfFoldersThatCannotBeReadTouchNothing)
{
    const test::TempDir dir;
    const QByteArray d = dir.path();
    dir.createFile("ab", "ab");
    const QByteArray log = logHeader() + "Hallo Welt\r\n" + row + d + "ab\r\n" + row + d
        + "gone/a b\r\n" + row + d + "a b";
    EXPECT_EQ(restore(log, false),
        (std::vector<Reported> {
            { 6, {}, Outcome::Damaged },
            { 5, "a b", Outcome::Failed },
            { 4, "ab", Outcome::Damaged },
            { 3, {}, Outcome::Damaged },
        }));
    EXPECT_EQ(snapshot(d), (std::map<QByteArray, QByteArray> { { "ab", "ab" } }));
}

// A log longer than the part the restore reads at once (1 MiB): wherever a part begins (inside a
// row, between its CR and LF, right after a line end), every line is reported once with its
// number, as a reading of the whole log tells it; a line longer than any row is one damaged
// line.
enum class PartBegins { InsideARow, BetweenCrAndLf, AfterALineEnd };

std::string partName(const testing::TestParamInfo<PartBegins> &info)
{
    const char *const names[] = { "inside_a_row", "between_cr_and_lf", "after_a_line_end" };
    return names[int(info.param)];
}

class RestoreByParts : public testing::TestWithParam<PartBegins>
{
};

TEST_P(RestoreByParts, ReportsEveryLineOnceAsTheWholeLogTellsIt)
{
    const test::TempDir dir;
    const QByteArray d = dir.path();
    dir.createFile("ab", "ab");
    QByteArray before = logHeader();
    for (int k = 0; k < 1000; ++k) {
        before += row + d + "weg " + QByteArray::number(k) + "\r\n";
    }
    before += QByteArray(200'000, 'x') + "\r\n";
    const QByteArray inHand = row + d + "a b\r\n"; // the row where the last part begins
    const qsizetype cut = GetParam() == PartBegins::InsideARow ? 20
        : GetParam() == PartBegins::BetweenCrAndLf             ? inHand.size() - 1
                                                               : 0;
    const QByteArray last = row + d + "ende\r\n";
    const qsizetype padding = (1 << 20) - (inHand.size() - cut) - last.size();
    const QByteArray log = before + inHand + QByteArray(padding - 2, 'y') + "\r\n" + last;
    ASSERT_EQ(log.size() - (before.size() + cut), 1 << 20);

    std::vector<std::pair<qsizetype, Kind>> whole;
    for (const LogLine &line : readLog(log)) {
        if (line.kind != Kind::Header) {
            whole.emplace(whole.begin(), line.number, line.kind);
        }
    }
    const test::TempDir logDir;
    logDir.createFile("Mit_Leerzeichen.log", log);
    const Result<ReadFile> opened = ReadFile::open(logDir.path() + "Mit_Leerzeichen.log");
    ASSERT_TRUE(opened.ok());
    std::vector<std::pair<qsizetype, Kind>> byParts;
    qsizetype restorable = 0;
    ASSERT_TRUE(restoreBlanks(*opened, true, [&](const RestoreStep &step) {
        byParts.emplace_back(step.line.number, step.line.kind);
        restorable += step.outcome == Outcome::Restored;
    }).ok());
    EXPECT_EQ(byParts.size(), 1004u);
    EXPECT_EQ(byParts, whole);
    EXPECT_EQ(restorable, 1);
}

INSTANTIATE_TEST_SUITE_P(Cuts, RestoreByParts,
    testing::Values(PartBegins::InsideARow, PartBegins::BetweenCrAndLf, PartBegins::AfterALineEnd),
    partName);

} // namespace
} // namespace tarvolin
