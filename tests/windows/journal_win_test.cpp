#include "platform/journal.h"
#include "platform/listing.h"
#include "platform/win.h"
#include "process.h"
#include "renaming/recordingview.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/runplace.h"
#include "renaming/undorun.h"
#include "rights.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tarvolin {
namespace {

// Every file of folder with its content.
std::map<QByteArray, QByteArray> stateOf(const QByteArray &folder)
{
    std::map<QByteArray, QByteArray> state;
    for (const QByteArray &name : test::entriesOf(folder)) {
        state[name] = test::contentOf(folder + name);
    }
    return state;
}

// A folder whose files hold their names, as the journal's folder names it.
struct Place
{
    explicit Place(const std::vector<QByteArray> &files)
    {
        for (const QByteArray &name : files) {
            dir.createFile(name, name);
        }
        path = absoluteFolder(dir.path()).value();
    }
    const test::TempDir dir;
    QByteArray path;
};

void runInCore(const QByteArray &folder, RenameMode mode)
{
    test::RecordingView view;
    view.files = listFiles(folder).value();
    view.mode = mode;
    RunPlace state;
    state.pfad = folder;
    const test::TempDir programDir;
    state.programmpfad = programDir.path();
    const test::FixedClock clock;
    RenameLog log(state, view, clock);
    RenameRun(state, view, log).run();
}

UndoCount undoNewestIn(const QByteArray &folder)
{
    const std::optional<JournalRun> run = newestRunIn(folder);
    EXPECT_TRUE(run.has_value());
    return run ? undoRun(*run, false, [](const UndoStep &) {}) : UndoCount();
}

QByteArray journalPath(const QByteArray &id)
{
    return programStateFolder() + "Laeufe\\" + id + ".lauf";
}

// A run is kept in the user's application-data folder, undone, and the undo undone again.
TEST(WindowsJournal, ARunIsKeptUndoneAndRedone)
{
    const Place place({ "Mein Bild.JPG", "Urlaub.JPG", "klein.txt" });
    const auto before = stateOf(place.path);
    runInCore(place.path, RenameMode::optklein);
    const auto after = stateOf(place.path);
    EXPECT_EQ(after.count("mein bild.jpg"), 1u);

    const std::optional<JournalRun> run = newestRunIn(place.path);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->mode, QByteArray("klein"));
    ASSERT_EQ(run->size(), 2);
    EXPECT_EQ(run->row(0).folder, place.path);
    EXPECT_TRUE(run->row(0).identity.has_value());
    EXPECT_TRUE(programStateFolder().endsWith("\\AppData\\Local\\tarvolin\\"))
        << programStateFolder().constData();
    EXPECT_TRUE(isFileOrFolderAt(journalPath(run->id)));

    const UndoCount undone = undoNewestIn(place.path);
    EXPECT_EQ(undone.undone, 2);
    EXPECT_EQ(undone.refused, 0);
    EXPECT_EQ(stateOf(place.path), before);
    const std::optional<JournalRun> undo = newestRunIn(place.path);
    ASSERT_TRUE(undo.has_value());
    EXPECT_EQ(undo->undoes, run->id);
    EXPECT_EQ(undoNewestIn(place.path).undone, 2);
    EXPECT_EQ(stateOf(place.path), after);
}

// Runs the helper's rename run over folder in a process of its own that ends itself as a kill
// does at a moment of a rename (tests/support/runfolder.cpp).
void runKilled(
    const QByteArray &folder, const char *mode, const char *moment, const QByteArray &name)
{
    const test::TempDir programDir;
    std::wstring command = L"\"" + win::toWide(TARVOLIN_RUNFOLDER) + L"\" \""
        + win::toWide(folder.chopped(1)) + L"\" " + win::toWide(mode) + L" \""
        + win::toWide(programDir.path().chopped(1)) + L"\" " + win::toWide(moment) + L" \""
        + win::toWide(name) + L'"';
    const std::optional<unsigned long> code = test::exitCodeOf(std::move(command));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 137u) << "not ended at " << moment;
}

struct Kill
{
    const char *name;
    const char *moment;
    int file; // ended at the rename of this file, from 0
    bool ofTheUndo; // else of the run
    // Renames done by then: between the two steps of a change of case the tidying after the end
    // finishes the file in hand.
    int done;
};

class WindowsKilledRun : public testing::TestWithParam<Kill>
{
};

// A run or an undo ended as by a kill at a rename: every rename done is in the journal, none is
// lost, and undoing the cut-short run puts back exactly what it did.
TEST_P(WindowsKilledRun, IsUndoneToExactlyWhatItDid)
{
    const Kill &p = GetParam();
    constexpr int count = 5;
    std::vector<QByteArray> files;
    for (int k = 0; k < count; ++k) {
        files.push_back("A" + QByteArray::number(k) + ".TXT");
    }
    const Place place(files);
    std::map<QByteArray, QByteArray> start = stateOf(place.path);
    if (p.ofTheUndo) {
        runInCore(place.path, RenameMode::optklein);
        start = stateOf(place.path);
        // The undo goes from the newest row back.
        runKilled(
            place.path, "undo", p.moment, "A" + QByteArray::number(count - 1 - p.file) + ".TXT");
    } else {
        runKilled(place.path, "klein", p.moment, "a" + QByteArray::number(p.file) + ".txt");
    }
    tidyLeftOversIn(place.path);
    const auto cut = stateOf(place.path);
    EXPECT_EQ(cut.size(), size_t(count));

    const std::optional<JournalRun> journal = newestRunIn(place.path);
    ASSERT_TRUE(journal.has_value());
    // The rows of the files done, and of the file in hand, which the end kept from its rename.
    EXPECT_EQ(journal->size(), p.file + 1);
    qsizetype changed = 0;
    for (const auto &[name, content] : cut) {
        if (start.count(name) == 0) {
            ++changed;
        }
    }
    EXPECT_EQ(changed, p.done);

    const UndoCount undone = undoNewestIn(place.path);
    EXPECT_EQ(undone.refused, 0);
    EXPECT_EQ(undone.undone, changed);
    EXPECT_EQ(stateOf(place.path), start);
}

INSTANTIATE_TEST_SUITE_P(Moments, WindowsKilledRun,
    testing::Values(Kill { "run_first", "rowWritten", 0, false, 0 },
        Kill { "run_third", "rowWritten", 2, false, 2 },
        Kill { "run_last", "rowWritten", 4, false, 4 },
        Kill { "run_between_the_two_steps", "temporaryNamed", 1, false, 2 },
        Kill { "undo_second", "rowWritten", 1, true, 1 }),
    [](const testing::TestParamInfo<Kill> &info) { return std::string(info.param.name); });

// A journal that others may change could tell the undo of renames no run made.
TEST(WindowsJournal, OneOthersMayChangeIsNotRead)
{
    const Place place({ "Bild.JPG" });
    runInCore(place.path, RenameMode::optklein);
    const std::optional<JournalRun> run = newestRunIn(place.path);
    ASSERT_TRUE(run.has_value());
    test::letEveryoneWrite(journalPath(run->id));
    const Result<JournalRun> read = readJournal(run->id);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(reasonOf(read.failure()), FailureReason::Untrusted);
    EXPECT_FALSE(newestRunIn(place.path).has_value());
    test::letTheUserAloneWrite(journalPath(run->id));
    EXPECT_TRUE(readJournal(run->id).ok());
}

// Where others may change the program's state folder, nothing is renamed, and the run says why.
TEST(WindowsJournal, AStateFolderOthersMayChangeRenamesNothing)
{
    const Place place({ "Bild.JPG" });
    const QByteArray state = programStateFolder();
    ASSERT_TRUE(createFolders(state).ok());
    test::letEveryoneWrite(state);
    struct Given
    {
        ~Given() { test::letTheUserAloneWrite(folder); }
        QByteArray folder;
    } back { state };
    const Status checked = checkProgramStateFolder();
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.failure().site, FailureSite::StateFolder);
    test::RecordingView view;
    view.files = listFiles(place.path).value();
    RunPlace folders;
    folders.pfad = place.path;
    const test::TempDir programDir;
    folders.programmpfad = programDir.path();
    const test::FixedClock clock;
    RenameLog log(folders, view, clock);
    RenameRun(folders, view, log).run();
    EXPECT_EQ(test::entriesOf(place.path), std::vector<QByteArray> { "Bild.JPG" });
    EXPECT_TRUE(view.events.join(u'\n').contains(QStringLiteral("gehört nicht Ihnen")))
        << view.events.join(u'\n').toStdString();
}

// The newest runs that renamed something are kept, and the journal of a run under way, however
// old, is never removed.
TEST(WindowsJournal, KeepsTheNewestRunsAndThoseUnderWay)
{
    const Place held({ "Unterwegs.TXT" });
    RunJournal underWay("klein");
    ASSERT_TRUE(underWay.add(held.path, "Unterwegs.TXT", "unterwegs.txt").ok());
    for (int k = 0; k < journalsKept + 1; ++k) {
        const Place place({ "B" + QByteArray::number(k) + ".TXT" });
        runInCore(place.path, RenameMode::optklein);
    }
    EXPECT_EQ(recentRuns().size(), size_t(journalsKept + 1));
    EXPECT_TRUE(isFileOrFolderAt(journalPath(underWay.id())));
}

} // namespace
} // namespace tarvolin
