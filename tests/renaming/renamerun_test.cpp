#include "recordingview.h"

#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/runplace.h"
#include "support/exfatmount.h"
#include "support/fatmount.h"
#include "support/tempdir.h"
#include "support/teststores.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <ranges>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

const QString collision = QStringLiteral(
    "message[information|Hinweis] Es wurden nicht alle Dateien bearbeitet|Es existiert schon eine "
    "gleichnamige Datei.");
const QString notAll
    = QStringLiteral("message[information|Hinweis] Es wurden nicht alle Dateien bearbeitet");
const QString question
    = QStringLiteral("ask[stop|Aktion Leerzeichen entfernen] Diese Aktion kann mit Strg+Z "
                     "rückgängig gemacht werden.|Es "
                     "werden ALLE Leerzeichen aus den Dateinamen entfernt.|Aktion durchführen?");
// The restore notice names the log in the program's folder, which the test puts in {log}.
const QString restore = QStringLiteral(
    "message[information|Hinweis zu Wiederherstellung] Die von Leerzeichen befreiten Dateien "
    "wurden im Logbuch|{log}|mit ihren Originalnamen gespeichert.");

// One run: the folder's files (created with their own name as content and listed in this
// order), the mode, and what a person sees and finds on disk afterwards.
struct RunRow
{
    const char *tag;
    RenameMode mode;
    Names files;
    Names after; // the folder's entries, sorted by bytes
    QStringList events;
    QString progress;
    Names logged = {}; // names whose old full paths the log holds, in order
    std::deque<int> answers = {};
    Names failures = {};
    Names vanished = {}; // removed by someone else after the listing
};

const QString clear = QStringLiteral("clearFailures");
const QString refresh = QStringLiteral("refreshFiles");

QString failed(const char *name)
{
    return QStringLiteral("addFailure ") + QString::fromUtf8(name);
}

// Cases that come out the same on every store.
const RunRow anyStore[] = {
    { "lower/mixed", RenameMode::optklein, { "Bild.JPG", "brief-01_A.txt", "Übel.TXT" },
        { "bild.jpg", "brief-01_a.txt", "übel.txt" }, { clear, refresh },
        QStringLiteral(" 3 von ") },
    { "lower/already_lower", RenameMode::optklein, { "a.txt", "b.txt" }, { "a.txt", "b.txt" },
        { clear, refresh }, QStringLiteral(" 2 von ") },
    { "upper/extension_too", RenameMode::optgroß, { "bild.jpg", "Straße.txt" },
        { "BILD.JPG", "STRAßE.TXT" }, { clear, refresh }, QStringLiteral(" 2 von ") },
    { "empty_folder", RenameMode::optspace, {}, {}, { clear, refresh }, QString() },
    { "blanks/none_found", RenameMode::optspace, { "a.txt", "b.txt" }, { "a.txt", "b.txt" },
        { clear, question, refresh }, QStringLiteral(" 0 von ") },
    { "blanks/declined", RenameMode::optspace, { "a b.txt", "c d.txt" }, { "a b.txt", "c d.txt" },
        { clear, question }, QStringLiteral("0 von"), {}, { answerNo } },
    { "blanks/removed", RenameMode::optspace, { " a b .txt", "Bild.JPG", "x y" },
        { "Bild.JPG", "ab.txt", "xy" }, { clear, question, refresh, restore },
        QStringLiteral(" 2 von "), { " a b .txt", "x y" } },
    { "blanks/new_name_taken", RenameMode::optspace, { "a b.txt", "ab.txt" },
        { "a b.txt", "ab.txt" }, { clear, question, failed("a b.txt"), refresh, collision },
        QStringLiteral(" 0 von "), {}, {}, { "a b.txt" } },
    // Names the store cannot take: each is listed, nothing else happens.
    { "blanks/refused_names", RenameMode::optspace, { "   ", " . ", " .. ", "a b" },
        { "   ", " . ", " .. ", "ab" },
        { clear, question, failed("   "), failed(" . "), failed(" .. "), refresh, notAll, restore },
        QStringLiteral(" 1 von "), { "a b" }, {}, { "   ", " . ", " .. " } },
    { "blanks/vanished_after_listing", RenameMode::optspace, { "a b", "c d" }, { "cd" },
        { clear, question, failed("a b"), refresh, notAll, restore }, QStringLiteral(" 1 von "),
        { "c d" }, {}, { "a b" }, { "a b" } },
    { "lower/vanished_after_listing", RenameMode::optklein, { "A", "B", "C" }, { "a", "c" },
        { clear, failed("B"), refresh, notAll }, QStringLiteral(" 2 von "), {}, {}, { "B" },
        { "B" } },
};

// Cases of a store that tells letter case apart.
const RunRow caseSensitive[] = {
    // A.txt cannot become a.txt while a.txt is there; a.txt is renamed to itself.
    { "lower/both_spellings", RenameMode::optklein, { "A.txt", "a.txt" }, { "A.txt", "a.txt" },
        { clear, failed("A.txt"), refresh, collision }, QStringLiteral(" 1 von "), {}, {},
        { "A.txt" } },
    { "blanks/same_name_other_case", RenameMode::optspace,
        { "Meine Text Datei.txt", "Meine Textdatei.txt" },
        { "MeineTextDatei.txt", "MeineTextdatei.txt" }, { clear, question, refresh, restore },
        QStringLiteral(" 2 von "), { "Meine Text Datei.txt", "Meine Textdatei.txt" } },
};

// Cases of a store that ignores letter case (FAT).
const RunRow caseInsensitive[] = {
    { "blanks/same_name_other_case", RenameMode::optspace,
        { "Meine Text Datei.txt", "Meine Textdatei.txt" },
        { "Meine Textdatei.txt", "MeineTextDatei.txt" },
        { clear, question, failed("Meine Textdatei.txt"), refresh, collision, restore },
        QStringLiteral(" 1 von "), { "Meine Text Datei.txt" }, {}, { "Meine Textdatei.txt" } },
    { "lower/case_only", RenameMode::optklein, { "Bild.JPG", "Foto.Tif" },
        { "bild.jpg", "foto.tif" }, { clear, refresh }, QStringLiteral(" 2 von ") },
    { "upper/case_only", RenameMode::optgroß, { "Bild.jpg", "foto.tif" },
        { "BILD.JPG", "FOTO.TIF" }, { clear, refresh }, QStringLiteral(" 2 von ") },
};

// One run over files as the file list shows them in folder, its log in programFolder.
struct Ran
{
    test::RecordingView view;
    RunPlace state;
    RunResults results;
};

std::unique_ptr<Ran> runOver(const QByteArray &folder, Names files, RenameMode mode,
    const QByteArray &programFolder, std::deque<int> answers = {})
{
    auto ran = std::make_unique<Ran>();
    ran->view.files = std::move(files);
    ran->view.mode = mode;
    ran->view.answers = std::move(answers);
    ran->state.pfad = folder;
    ran->state.programmpfad = programFolder;
    const test::FixedClock clock;
    RenameLog log(ran->state, ran->view, clock);
    RenameRun renaming(ran->state, ran->view, log);
    renaming.run();
    ran->results = renaming.results();
    return ran;
}

// Creates the row's files in folder, runs it, and checks what a person would see and find.
void runAndCheck(const RunRow &row, const QByteArray &folder)
{
    const test::TempDir programDir;
    for (const QByteArray &name : row.files) {
        test::createFileIn(folder, name, name);
    }
    for (const QByteArray &name : row.vanished) {
        ASSERT_EQ(::unlink((folder + name).constData()), 0);
    }
    const auto ran = runOver(folder, row.files, row.mode, programDir.path(), row.answers);
    const test::RecordingView &view = ran->view;

    QStringList expected = row.events;
    expected.replaceInStrings(
        QStringLiteral("{log}"), QString::fromUtf8(programDir.path() + "Mit_Leerzeichen.log"));
    EXPECT_EQ(view.events, expected);
    EXPECT_EQ(view.progress, row.progress);
    EXPECT_EQ(view.failures, row.failures);
    EXPECT_EQ(test::entriesOf(folder), row.after);

    QByteArray rows;
    for (const QByteArray &name : row.logged) {
        rows += "07.03.2026    09:05         " + folder + name + "\r\n";
    }
    if (rows.isEmpty()) {
        EXPECT_EQ(programDir.entries(), Names()) << "no log expected";
    } else {
        EXPECT_EQ(programDir.content("Mit_Leerzeichen.log"), rows);
    }
}

// Each row on every store that it is for: the rows of any store also on the stores that make
// placeholders, where none may be left behind, also where a file vanished before its turn.
class RunOnStore : public testing::TestWithParam<std::tuple<test::TestStore, RunRow>>
{
};

TEST_P(RunOnStore, RenamesListsAndNotifies)
{
    const auto &[kind, row] = GetParam();
    if (const std::string skip = kind.skipReason(); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const std::unique_ptr<test::StoreFolder> store = kind.make();
    ASSERT_TRUE(store);
    runAndCheck(row, store->path());
}

std::vector<test::TestStore> storesThatIgnoreCase(bool ignoring)
{
    std::vector<test::TestStore> stores = test::everyStore();
    std::erase_if(
        stores, [&](const test::TestStore &store) { return store.ignoresCase != ignoring; });
    return stores;
}

std::string storeAndRowName(const testing::TestParamInfo<std::tuple<test::TestStore, RunRow>> &info)
{
    std::string name
        = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).tag;
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(AnyStore, RunOnStore,
    testing::Combine(testing::ValuesIn(test::everyStore()), testing::ValuesIn(anyStore)),
    storeAndRowName);
INSTANTIATE_TEST_SUITE_P(CaseSensitive, RunOnStore,
    testing::Combine(
        testing::ValuesIn(storesThatIgnoreCase(false)), testing::ValuesIn(caseSensitive)),
    storeAndRowName);
INSTANTIATE_TEST_SUITE_P(CaseInsensitive, RunOnStore,
    testing::Combine(
        testing::ValuesIn(storesThatIgnoreCase(true)), testing::ValuesIn(caseInsensitive)),
    storeAndRowName);

// Another program saves under the new spelling between the two steps of a change of letter case,
// which on a stick also takes the old one: the file is in sight under the name it has, and the
// lists name it so.
TEST(RenameRun, FileKeptFromBothNamesIsListedUnderTheNameItHas)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    const test::TempDir programDir;
    exfat.createFile("Bild.JPG", "bild");
    exfat.createFile("Foto.PNG", "foto");
    setRenameMomentHook([&](RenameMoment moment, const QByteArray &name) {
        if (moment == RenameMoment::TemporaryNamed && name == "bild.jpg") {
            exfat.createFile("bild.jpg", "other");
        }
    });
    const auto guard = qScopeGuard([] { setRenameMomentHook({}); });
    const auto ran = runOver(
        exfat.path(), { "Bild.JPG", "Foto.PNG" }, RenameMode::optklein, programDir.path());
    EXPECT_EQ(ran->view.events,
        QStringList({ clear, failed("tarvolin~bild.jpg"),
            QStringLiteral("leftUnder Bild.JPG tarvolin~bild.jpg"), refresh, collision }));
    EXPECT_EQ(ran->view.failures, Names({ "tarvolin~bild.jpg" }));
    EXPECT_EQ(exfat.entries(), Names({ "bild.jpg", "foto.png", "tarvolin~bild.jpg" }));
    EXPECT_EQ(exfat.content("bild.jpg"), "other");
    EXPECT_EQ(exfat.content("tarvolin~bild.jpg"), "bild");
}

// Every file keeps its content under some name: nothing is lost or overwritten.
TEST(RenameRun, NoFileIsLostWhenManyNamesCollide)
{
    test::TempDir dir;
    test::TempDir programDir;
    const Names files = { "A B", "A b", "AB", "a B", "a b", "ab", "Ab" };
    for (const QByteArray &name : files) {
        dir.createFile(name, name);
    }
    // The blanks go first, which leaves the most names for the case rules to collide on.
    for (const RenameMode mode : std::views::reverse(allModes)) {
        runOver(dir.path(), dir.entries(), mode, programDir.path());
    }
    Names contents;
    for (const QByteArray &name : dir.entries()) {
        contents.push_back(dir.content(name));
    }
    std::sort(contents.begin(), contents.end());
    Names original = files;
    std::sort(original.begin(), original.end());
    EXPECT_EQ(contents, original);
}

TEST(RenameRun, FileTheUserMayNotRenameIsListed)
{
    test::TempDir dir;
    test::TempDir programDir;
    dir.createFile("Fest.TXT");
    dir.createFile("Frei.TXT");
    const QByteArray locked = dir.path() + "Fest.TXT";
    // root renames regardless of permissions, but not an immutable file.
    const int fd = ::open(locked.constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool immutable = ::geteuid() == 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && [&] {
        int set = flags | FS_IMMUTABLE_FL;
        return ::ioctl(fd, FS_IOC_SETFLAGS, &set) == 0;
    }();
    const auto restore = qScopeGuard([&] {
        if (immutable) {
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        } else {
            ::chmod(dir.path().constData(), 0755);
        }
        ::close(fd);
    });
    if (!immutable) {
        if (::geteuid() == 0) {
            GTEST_SKIP() << "this file system has no immutable flag";
        }
        ASSERT_EQ(::chmod(dir.path().constData(), 0555), 0);
    }

    const auto ran
        = runOver(dir.path(), { "Fest.TXT", "Frei.TXT" }, RenameMode::optklein, programDir.path());
    const test::RecordingView &view = ran->view;

    EXPECT_EQ(view.events, QStringList({ clear, failed("Fest.TXT"), refresh, notAll }));
    EXPECT_EQ(view.progress, QStringLiteral(" 1 von "));
}

// A name that grows past the store's limit when its case changes: "ȿ" takes two bytes, its upper
// case "Ȿ" three.
TEST(RenameRun, NameTooLongAfterCaseMappingIsListed)
{
    test::TempDir dir;
    test::TempDir programDir;
    QByteArray longName;
    for (int k = 0; k < 127; ++k) {
        longName += "\xc8\xbf";
    }
    dir.createFile(longName);
    dir.createFile("kurz");
    const auto ran
        = runOver(dir.path(), { longName, "kurz" }, RenameMode::optgroß, programDir.path());
    const test::RecordingView &view = ran->view;

    EXPECT_EQ(view.failures, Names({ longName }));
    EXPECT_EQ(dir.entries(), Names({ "KURZ", longName }));
    EXPECT_EQ(view.progress, QStringLiteral(" 1 von "));
}

// Counts are not limited to 16 bits. Slow by what it tests: 40,000 files made and renamed, about
// 2 s on two processors, 2.5 s sanitized.
TEST(RenameRun, CountsPastThirtyTwoThousand)
{
    test::TempDir dir;
    test::TempDir programDir;
    Names files;
    for (int k = 0; k < 40000; ++k) {
        const QByteArray name = "Datei " + QByteArray::number(k);
        dir.createFile(name);
        files.push_back(name);
    }
    const auto ran = runOver(dir.path(), files, RenameMode::optspace, programDir.path());

    EXPECT_EQ(ran->view.progress, QStringLiteral(" 40000 von "));
    EXPECT_EQ(ran->results.bereinigt, 40000);
    EXPECT_EQ(dir.entries().front(), QByteArray("Datei0"));
    EXPECT_EQ(programDir.content("Mit_Leerzeichen.log").count("\r\n"), 40000);
}

// More failures than 16 bits can count: each "aN" finds "AN" taken. Slow by what it tests: 66,000
// files made, each tried, 33,000 listed as failed; about 4 s on two processors, 7 s sanitized.
TEST(RenameRun, FailuresPastThirtyTwoThousand)
{
    test::TempDir dir;
    test::TempDir programDir;
    Names files;
    for (int k = 0; k < 33'000; ++k) {
        const QByteArray upper = "A" + QByteArray::number(k);
        const QByteArray lower = "a" + QByteArray::number(k);
        dir.createFile(upper);
        dir.createFile(lower);
        files.push_back(lower);
        files.push_back(upper);
    }
    const auto ran = runOver(dir.path(), files, RenameMode::optgroß, programDir.path());

    EXPECT_EQ(ran->results.fehlerzahl, 33'000);
    EXPECT_EQ(ran->view.failures.size(), 33'000u);
    EXPECT_EQ(ran->view.progress, QStringLiteral(" 33000 von "));
    EXPECT_EQ(ran->view.events.count(collision), 1);
    EXPECT_EQ(dir.entries().size(), 66'000u);
}

// The log cannot be written: each file freed of blanks brings the message, and the run goes on.
// No notice names the log; one tells how many files it misses.
TEST(RenameRun, GoesOnWhenTheLogCannotBeWritten)
{
    TARVOLIN_REQUIRE_FUSE();
    test::FatMount fat;
    ASSERT_TRUE(fat.mounted());
    const test::TempDir dir;
    dir.createFile("a b");
    dir.createFile("c d");
    dir.createFile("ef");
    fat.endDaemon();

    const auto ran = runOver(dir.path(), { "a b", "c d", "ef" }, RenameMode::optspace, fat.path());
    const test::RecordingView &view = ran->view;

    const QString medium = QStringLiteral("message[none|] Kein Zugriff auf Datenträger möglich!");
    const QString logFailed = QStringLiteral("message[none|] Fehler beim Erstellen des Logbuches");
    const QString unlogged = QStringLiteral(
        "message[information|Hinweis zu Wiederherstellung] Die Originalnamen von 2 Dateien "
        "konnten nicht ins Logbuch geschrieben werden.|Ihre Leerzeichen lassen sich daher nicht "
        "aus dem Logbuch wiederherstellen.");
    EXPECT_EQ(view.events,
        QStringList({ clear, question, medium, logFailed, medium, logFailed, refresh, unlogged }));
    EXPECT_EQ(dir.entries(), Names({ "ab", "cd", "ef" }));
    EXPECT_EQ(view.progress, QStringLiteral(" 2 von "));
}

// A run that breaks references of the site's pages asks before it begins: whether to rewrite the
// pages too, or, where they cannot be rewritten with the run's undo, only whether to rename.
// Blank removal asks within its one question.
// The notice after a run names the pages it rewrote, which its undo puts back with the names.
TEST(LinkNotice, SaysThatTheUndoPutsThePagesBack)
{
    const struct
    {
        qsizetype rewritten;
        qsizetype pages;
        QString notice;
    } rows[] = {
        { 0, 0, QStringLiteral("Strg+Z macht den Lauf rückgängig.") },
        { 2, 1,
            QStringLiteral("2 Verweise in 1 Seite wurden an die neuen Namen angepasst.\rStrg+Z "
                           "macht den Lauf rückgängig, die Seite mit.") },
        { 3, 2,
            QStringLiteral("3 Verweise in 2 Seiten wurden an die neuen Namen angepasst.\rStrg+Z "
                           "macht den Lauf rückgängig, die Seiten mit.") },
    };
    for (const auto &row : rows) {
        LinkReport links;
        links.rewritten = row.rewritten;
        links.rewrittenPages = row.pages;
        EXPECT_EQ(linkNotice(links), row.notice);
    }
}

struct LinkQuestionRow
{
    const char *tag;
    RenameMode mode;
    bool mendable;
    int answer;
    QString asked;
    bool renamed;
    QString after; // what the run did with the pages, where it renamed
};

const QString brokenLine = QStringLiteral("Die Umbenennung macht 3 Verweise in 2 Seiten kaputt.|");
const QString blankWarning
    = QStringLiteral("[stop|Aktion Leerzeichen entfernen] Diese Aktion kann mit Strg+Z rückgängig "
                     "gemacht werden.|Es "
                     "werden ALLE Leerzeichen aus den Dateinamen entfernt.|");
const QString mendQuestion = QStringLiteral("Sollen die Seiten angepasst werden?");
const QString renameQuestion = QStringLiteral("Trotzdem umbenennen?");
const QString caseBox = QStringLiteral("[information|Verweise der Website] ");
const QString rewritten = QStringLiteral("afterRenames, pages rewritten");
const QString renamedOnly = QStringLiteral("afterRenames");
const QString askedThree = QStringLiteral("askYesNoCancel");
const QString askedTwo = QStringLiteral("ask");

const LinkQuestionRow linkQuestions[] = {
    { "lower_yes", RenameMode::optklein, true, answerYes,
        askedThree + caseBox + brokenLine + mendQuestion, true, rewritten },
    { "lower_no", RenameMode::optklein, true, answerNo,
        askedThree + caseBox + brokenLine + mendQuestion, true, renamedOnly },
    { "lower_cancel", RenameMode::optklein, true, answerCancel,
        askedThree + caseBox + brokenLine + mendQuestion, false, {} },
    { "upper_yes", RenameMode::optgroß, true, answerYes,
        askedThree + caseBox + brokenLine + mendQuestion, true, rewritten },
    { "blanks_yes", RenameMode::optspace, true, answerYes,
        askedThree + blankWarning + brokenLine + mendQuestion, true, rewritten },
    { "blanks_no", RenameMode::optspace, true, answerNo,
        askedThree + blankWarning + brokenLine + mendQuestion, true, renamedOnly },
    { "blanks_cancel", RenameMode::optspace, true, answerCancel,
        askedThree + blankWarning + brokenLine + mendQuestion, false, {} },
    { "unmendable_lower_yes", RenameMode::optklein, false, answerYes,
        askedTwo + caseBox + brokenLine + renameQuestion, true, renamedOnly },
    { "unmendable_lower_no", RenameMode::optklein, false, answerNo,
        askedTwo + caseBox + brokenLine + renameQuestion, false, {} },
    { "unmendable_blanks_yes", RenameMode::optspace, false, answerYes,
        askedTwo + blankWarning + brokenLine + renameQuestion, true, renamedOnly },
    { "unmendable_blanks_no", RenameMode::optspace, false, answerNo,
        askedTwo + blankWarning + brokenLine + renameQuestion, false, {} },
};

void PrintTo(const LinkQuestionRow &row, std::ostream *os)
{
    *os << row.tag;
}

class LinkQuestion : public testing::TestWithParam<LinkQuestionRow>
{
};

TEST_P(LinkQuestion, AsksBeforeTheRunAndRewritesOnlyWhereTold)
{
    const LinkQuestionRow &row = GetParam();
    const test::TempDir dir;
    const test::TempDir programDir;
    dir.createFile("Seite A.html");
    test::RecordingView view;
    view.files = { "Seite A.html" };
    view.mode = row.mode;
    view.answers = { row.answer };
    view.outlook.broken = 3;
    view.outlook.brokenPages = 2;
    view.outlook.mendable = row.mendable;
    RunPlace state;
    state.pfad = dir.path();
    state.programmpfad = programDir.path();
    const test::FixedClock clock;
    RenameLog log(state, view, clock);
    RenameRun renaming(state, view, log);
    renaming.run();

    ASSERT_GE(view.events.size(), 2);
    EXPECT_EQ(view.events.at(1), row.asked);
    const Names renamedTo = row.mode == RenameMode::optklein ? Names { "seite a.html" }
        : row.mode == RenameMode::optgroß                    ? Names { "SEITE A.HTML" }
                                                             : Names { "SeiteA.html" };
    EXPECT_EQ(dir.entries(), row.renamed ? renamedTo : Names { "Seite A.html" });
    EXPECT_EQ(view.events.contains(rewritten), row.after == rewritten)
        << view.events.join(u'\n').toStdString();
    EXPECT_EQ(view.events.contains(renamedOnly), row.after == renamedOnly);
    if (!row.renamed) {
        EXPECT_EQ(view.progress, QStringLiteral("0 von"));
    }
}

std::string linkQuestionName(const testing::TestParamInfo<LinkQuestionRow> &info)
{
    return info.param.tag;
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, LinkQuestion, testing::ValuesIn(linkQuestions), linkQuestionName);

TEST(RenameRun, UnloggedNoticeCountsOneFileAsOne)
{
    EXPECT_EQ(unloggedNotice(1),
        QStringLiteral("Der Originalname von 1 Datei konnte nicht ins Logbuch geschrieben "
                       "werden.\rIhre Leerzeichen lassen sich daher nicht aus dem Logbuch "
                       "wiederherstellen."));
}

} // namespace
} // namespace tarvolin
