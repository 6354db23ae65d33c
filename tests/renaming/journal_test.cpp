// Every run goes into a journal and can be undone: in the window's core and in the terminal, on
// stores that tell letter case apart and on exFAT, which does not. Every name comes back byte for
// byte, an undo never replaces a file, and a run or an undo killed at any rename is undone to
// exactly what it did.
#include "platform/filesystem.h"
#include "platform/journal.h"
#include "platform/listing.h"
#include "recordingview.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/runplace.h"
#include "renaming/undorun.h"
#include "support/environmentguard.h"
#include "support/modetag.h"
#include "support/removetree.h"
#include "support/tempdir.h"
#include "support/teststores.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

using Store = test::StoreKind;

// A folder on one of the stores, removed with everything in it at the end.
class Place
{
public:
    explicit Place(Store store)
        : m_store(test::testStore(store))
        , m_folder(m_store.make())
    {
        EXPECT_TRUE(m_folder);
        if (m_folder) {
            m_path = m_folder->path();
        }
    }

    const QByteArray &path() const { return m_path; }
    bool ignoresCase() const { return m_store.ignoresCase; }
    void create(const QByteArray &name) const
    {
        QFile file(QFile::decodeName(m_path + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toHex().toStdString();
        file.write(name);
    }
    // Every entry with its content: each file holds the name it was made under.
    std::map<QByteArray, QByteArray> state() const
    {
        std::map<QByteArray, QByteArray> found;
        for (const QByteArray &name : test::entriesOf(m_path)) {
            found[name] = test::contentOf(m_path + name);
        }
        return found;
    }

private:
    const test::TestStore &m_store;
    std::unique_ptr<test::StoreFolder> m_folder;
    QByteArray m_path;
};

QString modeOption(RenameMode mode)
{
    return QStringLiteral("--") + terminalOptionNames(mode).first();
}

// The program in a folder of its own, where its log goes.
class Program
{
public:
    Program()
    {
        m_path = QFile::decodeName(m_folder.path()) + QStringLiteral("tarvolin");
        EXPECT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_EXECUTABLE), m_path));
    }
    int run(const QStringList &arguments, QByteArray *out = nullptr) const
    {
        QProcess process;
        process.start(m_path, arguments);
        EXPECT_TRUE(process.waitForFinished(60'000));
        if (out) {
            *out = process.readAllStandardOutput();
        }
        return process.exitCode();
    }

private:
    test::TempDir m_folder;
    QString m_path;
};

// The run of mode over folder as the window's "&Go !" makes it.
void runInCore(const QByteArray &folder, RenameMode mode, const QByteArray &programFolder)
{
    test::RecordingView view;
    view.mode = mode;
    tidyLeftOversIn(folder);
    const Result<Names> files = listFiles(folder);
    ASSERT_TRUE(files.ok());
    view.files = *files;
    RunPlace state;
    state.pfad = folder;
    state.programmpfad = programFolder;
    const test::FixedClock clock;
    RenameLog log(state, view, clock);
    RenameRun(state, view, log).run();
}

UndoCount undoNewest()
{
    const std::vector<JournalRun> runs = recentRuns();
    EXPECT_FALSE(runs.empty());
    return runs.empty() ? UndoCount {} : undoRun(runs.front(), false, [](const UndoStep &) {});
}

struct RoundTrip
{
    Store store;
    RenameMode mode;
    bool terminal;
};

class JournalRoundTrip
    : public testing::TestWithParam<std::tuple<test::TestStore, RenameMode, bool>>
{
};

TEST_P(JournalRoundTrip, PutsEveryNameBackByteForByteAndTheRedoToo)
{
    const RoundTrip p { std::get<0>(GetParam()).kind, std::get<1>(GetParam()),
        std::get<2>(GetParam()) };
    if (const std::string skip = test::testStore(p.store).skipReason(); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const Place place(p.store);
    // A blank removal that collides, names that are done already.
    Names names { "Bild.JPG", "Mein Text.txt", "MeinText.txt", "klein.txt", "GROSS.TXT",
        "Zwei  Blanks .Doc" };
    if (!place.ignoresCase()) {
        // Not UTF-8, and two names that differ only in case, of which one collides.
        names.insert(names.end(), { QByteArray("\xff\xfe Urlaub.TIF"), "Notiz.txt", "NOTIZ.TXT" });
    }
    for (const QByteArray &name : names) {
        place.create(name);
    }
    const auto before = place.state();
    const Program program;
    const test::TempDir logFolder;
    if (p.terminal) {
        program.run(
            { modeOption(p.mode), QStringLiteral("--ja"), QFile::decodeName(place.path()) });
    } else {
        runInCore(place.path(), p.mode, logFolder.path());
    }
    const auto afterRun = place.state();
    ASSERT_NE(afterRun, before);
    ASSERT_EQ(afterRun.size(), before.size());

    QByteArray out;
    if (p.terminal) {
        EXPECT_EQ(program.run({ QStringLiteral("--rückgängig") }, &out), 0) << out.toStdString();
    } else {
        const UndoCount count = undoNewest();
        EXPECT_EQ(count.refused, 0);
        EXPECT_EQ(count.skipped, 0);
    }
    EXPECT_EQ(place.state(), before);

    if (p.terminal) {
        EXPECT_EQ(program.run({ QStringLiteral("--rueckgaengig") }, &out), 0) << out.toStdString();
    } else {
        EXPECT_EQ(undoNewest().refused, 0);
    }
    EXPECT_EQ(place.state(), afterRun);
}

INSTANTIATE_TEST_SUITE_P(Stores, JournalRoundTrip,
    testing::Combine(
        testing::ValuesIn(test::everyStore()), testing::ValuesIn(allModes), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<test::TestStore, RenameMode, bool>> &info) {
        const RenameMode mode = std::get<1>(info.param);
        const char *tag = mode == RenameMode::optklein ? "klein"
            : mode == RenameMode::optgroß              ? "gross"
                                                       : "blanks";
        return std::string(std::get<2>(info.param) ? "terminal_" : "")
            + std::get<0>(info.param).name + "_" + tag;
    });

// What the undo did with each row, by the name the run gave the file.
std::map<QByteArray, UndoOutcome> outcomesOf(const JournalRun &run, bool probe)
{
    std::map<QByteArray, UndoOutcome> outcomes;
    undoRun(run, probe, [&](const UndoStep &step) { outcomes[step.row.newName] = step.outcome; });
    return outcomes;
}

struct Since
{
    const char *name;
    Store store;
    RenameMode mode;
    Names files;
    // What happens to the renamed files before the undo.
    std::vector<std::pair<QByteArray, QByteArray>> renamedSince; // from, to
    Names deletedSince;
    Names madeSince; // another file, holding "andere"
    std::map<QByteArray, UndoOutcome> outcomes;
    std::map<QByteArray, QByteArray> after; // name: content
    // Renamed files that another file, holding "andere", takes the place of.
    Names replacedSince = {};
};

class UndoAfterChanges : public testing::TestWithParam<Since>
{
};

// A file renamed, deleted or whose old name was taken since is left as it is, with its reason;
// the probe foretells the same; nothing is replaced.
TEST_P(UndoAfterChanges, LeavesWhatChangedSinceAndSaysWhy)
{
    const Since &p = GetParam();
    if (const std::string skip = test::testStore(p.store).skipReason(); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const Place place(p.store);
    for (const QByteArray &name : p.files) {
        place.create(name);
    }
    const test::TempDir logFolder;
    runInCore(place.path(), p.mode, logFolder.path());
    for (const auto &[from, to] : p.renamedSince) {
        ASSERT_EQ(::rename((place.path() + from).constData(), (place.path() + to).constData()), 0);
    }
    for (const QByteArray &name : p.deletedSince) {
        ASSERT_EQ(::unlink((place.path() + name).constData()), 0);
    }
    for (const QByteArray &name : p.madeSince) {
        QFile file(QFile::decodeName(place.path() + name));
        ASSERT_TRUE(file.open(QIODevice::NewOnly));
        file.write("andere");
    }
    for (const QByteArray &name : p.replacedSince) {
        // Saved beside it and moved over it, as an editor saves: a file of its own.
        const QByteArray aside = place.path() + ".neu";
        QFile file(QFile::decodeName(aside));
        ASSERT_TRUE(file.open(QIODevice::NewOnly));
        file.write("andere");
        file.close();
        ASSERT_EQ(::rename(aside.constData(), (place.path() + name).constData()), 0);
    }
    const std::vector<JournalRun> runs = recentRuns();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(outcomesOf(runs.front(), true), p.outcomes);
    EXPECT_EQ(outcomesOf(runs.front(), false), p.outcomes);
    EXPECT_EQ(place.state(), p.after);
}

INSTANTIATE_TEST_SUITE_P(Stores, UndoAfterChanges,
    testing::Values(
        Since {
            "ext4_klein",
            Store::Ext4,
            RenameMode::optklein,
            { "Bild.JPG", "Foto.PNG", "Text.DOC", "Logo.GIF" },
            { { "foto.png", "FOTO.png" } },
            { "text.doc" },
            { "Logo.GIF" },
            { { "bild.jpg", UndoOutcome::Undone }, { "foto.png", UndoOutcome::RenamedSince },
                { "text.doc", UndoOutcome::Missing }, { "logo.gif", UndoOutcome::OldNameTaken } },
            { { "Bild.JPG", "Bild.JPG" }, { "FOTO.png", "Foto.PNG" }, { "Logo.GIF", "andere" },
                { "logo.gif", "Logo.GIF" } },
        },
        Since {
            "ext4_replaced",
            Store::Ext4,
            RenameMode::optklein,
            { "Bild.JPG", "Foto.PNG" },
            {},
            {},
            {},
            { { "bild.jpg", UndoOutcome::ReplacedSince }, { "foto.png", UndoOutcome::Undone } },
            { { "Foto.PNG", "Foto.PNG" }, { "bild.jpg", "andere" } },
            { "bild.jpg" },
        },
        Since {
            "tmpfs_blanks_replaced",
            Store::Tmpfs,
            RenameMode::optspace,
            { "Mein Bild.jpg", "Dein Bild.jpg" },
            {},
            {},
            {},
            { { "MeinBild.jpg", UndoOutcome::ReplacedSince },
                { "DeinBild.jpg", UndoOutcome::Undone } },
            { { "Dein Bild.jpg", "Dein Bild.jpg" }, { "MeinBild.jpg", "andere" } },
            { "MeinBild.jpg" },
        },
        Since {
            "exfat_blanks",
            Store::Exfat,
            RenameMode::optspace,
            { "Mein Bild.jpg", "Dein Bild.jpg", "Sein Bild.jpg", "Ihr Bild.jpg" },
            { { "DeinBild.jpg", "DEINBILD.jpg" } },
            { "SeinBild.jpg" },
            // The old name taken in another spelling, which the store takes for the same.
            { "MEIN BILD.JPG" },
            { { "IhrBild.jpg", UndoOutcome::Undone }, { "DeinBild.jpg", UndoOutcome::RenamedSince },
                { "SeinBild.jpg", UndoOutcome::Missing },
                { "MeinBild.jpg", UndoOutcome::OldNameTaken } },
            { { "DEINBILD.jpg", "Dein Bild.jpg" }, { "Ihr Bild.jpg", "Ihr Bild.jpg" },
                { "MEIN BILD.JPG", "andere" }, { "MeinBild.jpg", "Mein Bild.jpg" } },
        }),
    [](const testing::TestParamInfo<Since> &info) { return std::string(info.param.name); });

// The run over folder in a process of its own that kills itself at a moment of a rename
// (tarvolin_runfolder).
void runKilled(const QByteArray &folder, const char *mode, const QByteArray &programFolder,
    const char *moment, const QByteArray &name)
{
    QProcess process;
    process.start(QStringLiteral(TARVOLIN_RUNFOLDER),
        { QFile::decodeName(folder), QString::fromLatin1(mode), QFile::decodeName(programFolder),
            QString::fromLatin1(moment), QFile::decodeName(name) });
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "killed at " << moment;
}

// The contents of the files: each file once, whatever its name.
std::multiset<QByteArray> contents(const std::map<QByteArray, QByteArray> &state)
{
    std::multiset<QByteArray> found;
    for (const auto &entry : state) {
        found.insert(entry.second);
    }
    return found;
}

struct Kill
{
    const char *name;
    Store store;
    const char *moment;
    int file; // killed at the rename of this file, from 0
    bool ofTheUndo; // else of the run
    // Renames done by then: between the two steps of a change of case the listing after the kill
    // finishes the file in hand.
    int done;
};

class KilledRun : public testing::TestWithParam<Kill>
{
};

// A run or an undo killed at a rename: no file is lost, every rename done is in the journal, and
// undoing the cut-short run puts back exactly what it did.
TEST_P(KilledRun, IsUndoneToExactlyWhatItDid)
{
    const Kill &p = GetParam();
    if (const std::string skip = test::testStore(p.store).skipReason(); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const Place place(p.store);
    constexpr int count = 6;
    for (int k = 0; k < count; ++k) {
        place.create("A" + QByteArray::number(k) + ".TXT");
    }
    const test::TempDir logFolder;
    const auto before = place.state();
    std::map<QByteArray, QByteArray> start = before;
    if (p.ofTheUndo) {
        runInCore(place.path(), RenameMode::optklein, logFolder.path());
        start = place.state();
        // The undo goes from the newest row back: file 5 first.
        runKilled(place.path(), "undo", logFolder.path(), p.moment,
            "A" + QByteArray::number(count - 1 - p.file) + ".TXT");
    } else {
        runKilled(place.path(), "klein", logFolder.path(), p.moment,
            "a" + QByteArray::number(p.file) + ".txt");
    }
    // The tidying before a listing finishes a file left under its interrupted name; nothing is
    // lost.
    tidyLeftOversIn(place.path());
    ASSERT_TRUE(listFiles(place.path()).ok());
    const auto cut = place.state();
    EXPECT_EQ(contents(cut), contents(before));

    const std::vector<JournalRun> runs = recentRuns();
    ASSERT_FALSE(runs.empty());
    const JournalRun &journal = runs.front();
    // The rows of the files done, and of the file in hand, which the kill may have kept from
    // its rename.
    EXPECT_EQ(journal.size(), p.file + 1);
    qsizetype changed = 0;
    for (const auto &[name, content] : cut) {
        if (start.count(name) == 0) {
            ++changed;
            const std::vector<JournalRow> rows = journal.rows();
            const bool inJournal = std::any_of(rows.begin(), rows.end(),
                [&](const JournalRow &row) { return row.newName == name; });
            EXPECT_TRUE(inJournal) << name.toStdString();
        }
    }
    EXPECT_EQ(changed, p.done);

    const UndoCount undone = undoNewest();
    EXPECT_EQ(undone.refused, 0);
    EXPECT_EQ(undone.undone, changed);
    EXPECT_EQ(place.state(), start);
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledRun,
    testing::Values(Kill { "run_ext4_first", Store::Ext4, "rowWritten", 0, false, 0 },
        Kill { "run_ext4_third", Store::Ext4, "rowWritten", 2, false, 2 },
        Kill { "run_tmpfs_last", Store::Tmpfs, "rowWritten", 5, false, 5 },
        Kill { "run_exfat_row", Store::Exfat, "rowWritten", 3, false, 3 },
        Kill { "run_exfat_between_the_two_steps", Store::Exfat, "temporaryNamed", 2, false, 3 },
        Kill { "undo_ext4_first", Store::Ext4, "rowWritten", 0, true, 0 },
        Kill { "undo_tmpfs_fourth", Store::Tmpfs, "rowWritten", 3, true, 3 },
        Kill { "undo_exfat_between_the_two_steps", Store::Exfat, "temporaryNamed", 1, true, 2 }),
    [](const testing::TestParamInfo<Kill> &info) { return std::string(info.param.name); });

// Every entry below folder with its content, folders as "/" after their path.
std::map<QByteArray, QByteArray> treeState(const QByteArray &folder, const QByteArray &below = {})
{
    std::map<QByteArray, QByteArray> found;
    for (const QByteArray &name : test::entriesOf(folder + below)) {
        const QByteArray path = below + name;
        struct stat st;
        if (::lstat((folder + path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            found[path + '/'] = {};
            found.merge(treeState(folder, path + '/'));
        } else {
            found[path] = test::contentOf(folder + path);
        }
    }
    return found;
}

struct Tree
{
    const char *name;
    Store store;
    RenameMode mode;
    Names folders; // made in this order
    Names files;
};

class TreeJournal : public testing::TestWithParam<Tree>
{
};

// A whole tree, folder names included, is one run: one journal, undone as one from the newest
// row back, so that every folder has its old name again before the rows inside it are undone.
TEST_P(TreeJournal, IsUndoneAsOneRunAndRedoneToo)
{
    const Tree &p = GetParam();
    if (const std::string skip = test::testStore(p.store).skipReason(); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const Place place(p.store);
    for (const QByteArray &folder : p.folders) {
        ASSERT_EQ(::mkdir((place.path() + folder).constData(), 0700), 0) << folder.toStdString();
    }
    for (const QByteArray &name : p.files) {
        place.create(name);
    }
    const auto before = treeState(place.path());
    const Program program;
    QByteArray out;
    program.run(
        { modeOption(p.mode), QStringLiteral("--unterordner"), QStringLiteral("--ordnernamen"),
            QStringLiteral("--ja"), QFile::decodeName(place.path()) },
        &out);
    const auto afterRun = treeState(place.path());
    ASSERT_NE(afterRun, before) << out.toStdString();
    ASSERT_EQ(afterRun.size(), before.size());
    // One run of this tree, over its folders.
    qsizetype ofThisTree = 0;
    for (const JournalRun &run : recentRuns()) {
        ofThisTree += run.outermostFolder().startsWith(place.path());
    }
    ASSERT_EQ(ofThisTree, 1);

    EXPECT_EQ(program.run({ QStringLiteral("--rückgängig") }, &out), 0) << out.toStdString();
    EXPECT_EQ(treeState(place.path()), before);
    EXPECT_EQ(program.run({ QStringLiteral("--rückgängig") }, &out), 0) << out.toStdString();
    EXPECT_EQ(treeState(place.path()), afterRun);
}

INSTANTIATE_TEST_SUITE_P(Stores, TreeJournal,
    testing::Values(
        Tree {
            "ext4_klein",
            Store::Ext4,
            RenameMode::optklein,
            // Folders that collide at the top, files that collide two levels down.
            { "Bilder", "bilder", "Bilder/Urlaub", "Bilder/Urlaub/Strand", "bilder/Alt" },
            { "Bilder/Urlaub/Strand/A.JPG", "Bilder/Urlaub/Strand/a.jpg", "Bilder/Urlaub/B.JPG",
                QByteArray("Bilder/\xff.GIF"), "bilder/Alt/C.PNG", "Index.HTML" },
        },
        Tree {
            "exfat_blanks",
            Store::Exfat,
            RenameMode::optspace,
            { "Neue Texte", "NeueTexte", "Neue Texte/Mein Urlaub",
                "Neue Texte/Mein Urlaub/Am Meer" },
            { "Neue Texte/Mein Urlaub/Am Meer/Ein Bild.jpg",
                "Neue Texte/Mein Urlaub/Am Meer/EinBild.jpg", "Neue Texte/Mein Urlaub/Zwei X.txt",
                "NeueTexte/Drei Y.txt", "Vier Z.txt" },
        },
        Tree {
            "exfat_gross",
            Store::Exfat,
            RenameMode::optgroß,
            { "bilder", "bilder/urlaub", "bilder/urlaub/strand" },
            { "bilder/urlaub/strand/a.jpg", "bilder/urlaub/b.jpg", "bilder/c.jpg", "d.txt" },
        }),
    [](const testing::TestParamInfo<Tree> &info) { return std::string(info.param.name); });

// Where the journal cannot be made, no file is renamed without its row: the first is refused with
// the reason, the run stops there, and the notice says so.
TEST(Journal, RunWithoutAJournalRenamesNothing)
{
    const test::TempDir work;
    work.createFile("Bild.JPG");
    work.createFile("Foto.PNG");
    work.createFile("klein.txt");
    // A state folder below a file: nothing can be made there, not even by root.
    const test::EnvironmentGuard state("XDG_STATE_HOME", work.path() + "klein.txt/state");
    test::RecordingView view;
    view.files = { "Bild.JPG", "Foto.PNG", "klein.txt" };
    RunPlace place;
    place.pfad = work.path();
    place.programmpfad = work.path();
    const test::FixedClock clock;
    RenameLog log(place, view, clock);
    RenameRun renaming(place, view, log);
    renaming.run();
    EXPECT_EQ(work.entries(), (Names { "Bild.JPG", "Foto.PNG", "klein.txt" }));
    EXPECT_EQ(view.failures, Names({ "Bild.JPG" }));
    EXPECT_EQ(view.events.filter(QStringLiteral("Protokoll")),
        QStringList({ QStringLiteral("message[information|Hinweis] Es wurden nicht alle Dateien "
                                     "bearbeitet|Das Protokoll der Läufe lässt sich nicht "
                                     "schreiben: Das ist kein Ordner.|Ohne Protokoll ließe sich "
                                     "nichts rückgängig machen: die übrigen Dateien wurden nicht "
                                     "umbenannt.") }));
    EXPECT_FALSE(renaming.results().complete());
    EXPECT_TRUE(recentRuns().empty());
}

// Names are data: a name of every byte value but '/' and 0, in a folder whose name holds line
// ends and bytes that are not UTF-8, comes back byte for byte from each rule's run and its undo,
// the line ends and the separators of the journal's records among its bytes.
class EveryByte : public testing::TestWithParam<RenameMode>
{
};

TEST_P(EveryByte, ComesBackFromTheRunAndItsUndo)
{
    const test::TempDir state;
    const test::EnvironmentGuard stateHome("XDG_STATE_HOME", state.path());
    const test::TempDir work;
    const QByteArray folder = work.createFolder("Ordner\n\x01\xff U");
    QByteArray every;
    for (int b = 1; b < 256; ++b) {
        if (b != '/') {
            every += char(b);
        }
    }
    // From the line end on, so that a name begins with a record's end; UTF-8 that changes case
    // outside ASCII, which the journal keeps as the new name itself.
    const Names names { every, every.sliced(9) + every.first(9),
        "Gr\xc3\xbc\xc3\x9f"
        "e \xc3\x84hre.txt",
        "Bild Nummer 00001 Urlaub.JPG" };
    for (const QByteArray &name : names) {
        test::createFileIn(folder, name, name);
    }
    const Names before = test::entriesOf(folder);
    const test::TempDir logFolder;
    runInCore(folder, GetParam(), logFolder.path());
    const Names afterRun = test::entriesOf(folder);
    ASSERT_NE(afterRun, before);
    const UndoCount undone = undoNewest();
    EXPECT_EQ(undone.refused, 0);
    EXPECT_EQ(undone.skipped, 0);
    EXPECT_EQ(test::entriesOf(folder), before);
    for (const QByteArray &name : names) {
        EXPECT_EQ(test::contentOf(folder + '/' + name), name);
    }
    // And the redo: the undo's own journal.
    EXPECT_EQ(undoNewest().refused, 0);
    EXPECT_EQ(test::entriesOf(folder), afterRun);
}

INSTANTIATE_TEST_SUITE_P(Rules, EveryByte, testing::ValuesIn(allModes),
    [](const testing::TestParamInfo<RenameMode> &info) { return test::modeTag(info.param); });

// A run's journal weighs little beside the names it keeps: at most 1.2 times the bytes of its
// folder's name and of the old and new names of its rows, whether the new names follow from the
// old ones by a rule the journal knows or are kept whole.
struct Weight
{
    const char *name;
    RenameMode mode;
    const char *pattern; // of a name, with the file's number
};

class JournalWeight : public testing::TestWithParam<Weight>
{
};

TEST_P(JournalWeight, IsAtMostTheNamesAndAFifth)
{
    const Weight &p = GetParam();
    const test::TempDir state;
    const test::EnvironmentGuard stateHome("XDG_STATE_HOME", state.path());
    const test::TempDir work;
    for (int k = 0; k < 1000; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, p.pattern, k);
        work.createFile(name);
    }
    const Names before = test::entriesOf(work.path());
    const test::TempDir logFolder;
    runInCore(work.path(), p.mode, logFolder.path());
    const std::vector<JournalRun> runs = recentRuns();
    ASSERT_EQ(runs.size(), size_t(1));
    ASSERT_EQ(size_t(runs.front().size()), before.size());
    qint64 names = work.path().size();
    for (const JournalRow &row : runs.front().rows()) {
        names += row.oldName.size() + row.newName.size();
    }
    const qint64 journal
        = test::contentOf(state.path() + "tarvolin/Laeufe/" + runs.front().id + ".lauf").size();
    EXPECT_LE(double(journal), 1.2 * double(names)) << journal << " bytes for " << names;
}

INSTANTIATE_TEST_SUITE_P(Rules, JournalWeight,
    testing::Values(Weight { "LowerCase", RenameMode::optklein, "Bild Nummer %05d Urlaub.JPG" },
        Weight { "Blanks", RenameMode::optspace, "Bild Nummer %05d Urlaub.JPG" },
        Weight { "UpperCaseOutsideAscii", RenameMode::optgroß,
            "gr\xc3\xb6\xc3\x9f"
            "e bilder %05d.jpg" },
        // Short names whose case changes beyond ASCII: the letters outside it are kept as the
        // bytes they change.
        Weight { "LowerCaseOfShortNamesOutsideAscii", RenameMode::optklein,
            "\xc3\x9c"
            "bersicht %03d.HTML" },
        Weight {
            "UpperCaseOfShortNamesOutsideAscii", RenameMode::optgroß, "\xc3\xa4rger %03d.jpg" }),
    [](const testing::TestParamInfo<Weight> &info) { return std::string(info.param.name); });

// A journal grows in parts as its rows come: every row is read back, across the small first
// parts and the later ones of a mebibyte, and a row cut back is gone.
TEST(Journal, KeepsEveryRowAsItGrows)
{
    const test::TempDir state;
    const test::EnvironmentGuard stateHome("XDG_STATE_HOME", state.path());
    const QByteArray folder = "/Bilder/Urlaub/";
    std::vector<JournalRow> written;
    QByteArray id;
    {
        RunJournal journal("klein");
        for (int k = 0; k < 20'000; ++k) {
            const QByteArray old = "Bild Nummer " + QByteArray::number(k)
                + " aus dem Urlaub am Meer mit einem langen Namen.JPG";
            ASSERT_TRUE(journal.add(folder, old, old.toLower()).ok()) << k;
            written.push_back({ folder, old, old.toLower(), {} });
        }
        const Result<qint64> mark = journal.add(folder, "Zuletzt.JPG", "zuletzt.jpg");
        ASSERT_TRUE(mark.ok());
        journal.cutBack(*mark);
        id = journal.id();
    }
    const Result<JournalRun> read = readJournal(id);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->mode, "klein");
    EXPECT_EQ(read->implausible, 0);
    ASSERT_EQ(size_t(read->size()), written.size());
    for (size_t k = 0; k < written.size(); ++k) {
        const JournalRow row = read->row(qsizetype(k));
        ASSERT_EQ(row.oldName, written[k].oldName) << k;
        ASSERT_EQ(row.newName, written[k].newName) << k;
        ASSERT_EQ(row.folder, folder) << k;
    }
}

// Only the newest journals stay, and those of runs still under way: one that a run still writes is
// not removed.
TEST(Journal, KeepsOnlyTheNewestRuns)
{
    const test::TempDir state;
    const test::EnvironmentGuard stateHome("XDG_STATE_HOME", state.path());
    const QByteArray folder = "/Bilder/";
    const auto rowName = [](int run, int row) {
        return "Lauf " + QByteArray::number(run) + " Bild " + QByteArray::number(row) + ".JPG";
    };
    const auto write = [&](RunJournal &journal, int run, int rows) {
        for (int row = 0; row < rows; ++row) {
            ASSERT_TRUE(journal.add(folder, rowName(run, row), rowName(run, row).toLower()).ok());
        }
    };
    std::vector<QByteArray> ids;
    std::map<QByteArray, int> runOf;
    const auto run = [&](int k, int rows) {
        RunJournal journal("klein");
        write(journal, k, rows);
        ids.push_back(journal.id());
        runOf[journal.id()] = k;
    };
    // The oldest is longer than a journal's first part; the second is still being written when
    // it is the oldest.
    run(0, 2000);
    auto running = std::make_unique<RunJournal>("groß");
    write(*running, 1, 3);
    ids.push_back(running->id());
    runOf[running->id()] = 1;
    for (int k = 2; k < journalsKept + 3; ++k) {
        run(k, 3);
    }
    write(*running, 1, 5);
    running.reset();

    // The newest journalsKept and, oldest of all now, the one that was still being written.
    const std::vector<JournalRun> kept = recentRuns();
    ASSERT_EQ(kept.size(), size_t(journalsKept + 1));
    EXPECT_EQ(kept.back().id, ids[1]);
    ASSERT_EQ(kept.back().size(), 8);
    EXPECT_EQ(kept.back().row(7).oldName, rowName(1, 4));
    for (size_t k = 0; k + 1 < kept.size(); ++k) {
        const JournalRun &journal = kept[k];
        EXPECT_EQ(journal.id, ids[ids.size() - 1 - k]);
        const int number = runOf.at(journal.id);
        ASSERT_EQ(journal.size(), 3) << number;
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(journal.row(row).oldName, rowName(number, row));
        }
    }
    EXPECT_EQ(test::entriesOf(state.path() + "tarvolin/Laeufe/").size(), size_t(journalsKept + 1));
    // Once it is done, it goes as the next run begins, with the one beyond the kept that it held
    // back.
    run(journalsKept + 3, 3);
    EXPECT_EQ(recentRuns().size(), size_t(journalsKept));
    EXPECT_EQ(recentRuns().back().id, ids[4]);
}

// The journals kept before a new run's take no more than journalsKeptBytes together: from the
// newest on, each is kept while it fits, the newest however large, and once one does not fit it
// and every older one go, small or not. A journal that renamed nothing takes no room among them.
struct BytesCase
{
    const char *name;
    // Oldest first: the journal's size in MiB, and whether it renamed something.
    std::vector<std::pair<qint64, bool>> journals;
    // Of those, oldest first, whether each is kept once a new run begins.
    std::vector<bool> kept;
};

class JournalBytes : public testing::TestWithParam<BytesCase>
{
};

TEST_P(JournalBytes, KeepTheNewestThatFitTogether)
{
    const BytesCase &c = GetParam();
    const test::TempDir state;
    const test::EnvironmentGuard stateHome("XDG_STATE_HOME", state.path());
    const QByteArray journals = state.path() + "tarvolin/Laeufe/";
    std::vector<QByteArray> files;
    for (const auto &[mebibytes, renamed] : c.journals) {
        QByteArray file;
        {
            RunJournal journal("klein");
            ASSERT_TRUE(journal.add("/Bilder/", "Bild.JPG", "bild.jpg").ok());
            file = journals + journal.id() + ".lauf";
        }
        if (!renamed) {
            // As a run killed before its first rename leaves it: its first line, then zeros.
            const QByteArray first = test::contentOf(file).split('\n').front() + '\n';
            QFile rewritten(QFile::decodeName(file));
            ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(rewritten.write(first), first.size());
        }
        // Sparse: the size is what counts, not the blocks.
        ASSERT_EQ(::truncate(file.constData(), off_t(mebibytes << 20)), 0);
        files.push_back(file);
    }
    QByteArray newest;
    {
        RunJournal journal("groß");
        ASSERT_TRUE(journal.add("/Fotos/", "Foto.PNG", "FOTO.PNG").ok());
        newest = journal.id();
    }
    for (size_t k = 0; k < files.size(); ++k) {
        EXPECT_EQ(::access(files[k].constData(), F_OK) == 0, c.kept[k]) << k;
    }
    const std::vector<JournalRun> runs = recentRuns();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().id, newest);
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalBytes,
    testing::Values(
        BytesCase { "AllFit", { { 10, true }, { 20, true }, { 30, true } }, { true, true, true } },
        BytesCase { "TheOldestGoesFirst",
            { { 10, true }, { 20, true }, { 30, true }, { 10, true } },
            { false, true, true, true } },
        BytesCase { "AnOlderSmallOneGoesWithTheLargeOneThatDoesNotFit",
            { { 1, true }, { 50, true }, { 10, true }, { 10, true } },
            { false, false, true, true } },
        BytesCase {
            "TheNewestStaysHoweverLarge", { { 10, true }, { 100, true } }, { false, true } },
        BytesCase { "OneThatRenamedNothingTakesNoRoom",
            { { 30, true }, { 30, true }, { 100, false } }, { true, true, false } }),
    [](const testing::TestParamInfo<BytesCase> &info) { return std::string(info.param.name); });

// A journal whose first row comes after a folder longer than the part read at a time is known to
// have renamed something: it stays among those kept.
TEST(Journal, WhoseFirstRowComesLateIsKept)
{
    const test::TempDir state;
    const test::EnvironmentGuard stateHome("XDG_STATE_HOME", state.path());
    QByteArray deep(1, '/');
    for (int k = 0; k < 200; ++k) {
        deep += QByteArray(200, char('a' + k % 26)) + '/';
    }
    // The oldest goes, to make room for the new run; the one after it is the deep one.
    {
        RunJournal oldest("klein");
        ASSERT_TRUE(oldest.add("/Bilder/", "Bild.JPG", "bild.jpg").ok());
    }
    QByteArray id;
    {
        RunJournal journal("klein");
        ASSERT_TRUE(journal.add(deep, "Bild.JPG", "bild.jpg").ok());
        id = journal.id();
    }
    for (int k = 2; k < journalsKept + 1; ++k) {
        RunJournal journal("klein");
        ASSERT_TRUE(journal.add("/Bilder/", "Bild.JPG", "bild.jpg").ok());
    }
    const std::vector<JournalRun> runs = recentRuns();
    ASSERT_EQ(runs.size(), size_t(journalsKept));
    EXPECT_EQ(runs.back().id, id);
    EXPECT_EQ(runs.back().folderOf(0), deep);
}

// A run whose every rename was refused leaves no run to undo, however many there are, and
// journals that hold no rename (a run killed before its first) are not counted among the runs
// kept: the run that renamed something stays the one to undo.
TEST(Journal, RunsThatRenamedNothingLeaveNoRunAndPushNoneOut)
{
    const test::TempDir state;
    const test::EnvironmentGuard stateHome("XDG_STATE_HOME", state.path());
    const test::TempDir work;
    const QByteArray bilder = work.createFolder("Bilder");
    test::createFileIn(bilder, "Bild.JPG");
    runInCore(bilder, RenameMode::optklein, work.path());
    const std::vector<JournalRun> first = recentRuns();
    ASSERT_EQ(first.size(), size_t(1));
    const QByteArray journals = state.path() + "tarvolin/Laeufe/";
    // Every rename refused: the lower-case name is taken.
    const QByteArray taken = work.createFolder("Belegt");
    test::createFileIn(taken, "A.txt");
    test::createFileIn(taken, "a.txt");
    for (int k = 0; k < journalsKept + 5; ++k) {
        runInCore(taken, RenameMode::optklein, work.path());
    }
    EXPECT_EQ(test::entriesOf(journals), Names({ first.front().id + ".lauf" }));
    // Journals that renamed nothing, newer than the first run.
    const QByteArray header
        = test::contentOf(journals + first.front().id + ".lauf").split('\n').front() + '\n';
    const QByteArray stem = first.front().id.left(first.front().id.lastIndexOf('-'));
    for (int k = 1; k <= journalsKept + 5; ++k) {
        test::createFileIn(journals, stem + '-' + QByteArray::number(k) + ".lauf", header);
        ASSERT_EQ(
            ::chmod((journals + stem + '-' + QByteArray::number(k) + ".lauf").constData(), 0600),
            0);
    }
    EXPECT_EQ(recentRuns().size(), size_t(1));
    const QByteArray fotos = work.createFolder("Fotos");
    test::createFileIn(fotos, "Foto.PNG");
    runInCore(fotos, RenameMode::optklein, work.path());
    const std::vector<JournalRun> runs = recentRuns();
    ASSERT_EQ(runs.size(), size_t(2));
    EXPECT_EQ(runs.back().id, first.front().id);
    EXPECT_EQ(test::entriesOf(journals).size(), size_t(2));
    const UndoCount undone = undoNewest();
    EXPECT_EQ(undone.undone, 1);
    EXPECT_EQ(test::entriesOf(fotos), Names({ "Foto.PNG" }));
}

// A journal of the form written before rows carried the file's number and folders were named
// from the one before: it is read, and undone by the names as before.
TEST(Journal, OfTheEarlierFormIsUndoneByItsNames)
{
    const test::TempDir state;
    const test::EnvironmentGuard stateHome("XDG_STATE_HOME", state.path());
    const test::TempDir work;
    work.createFile("bild.jpg", "bild");
    const QByteArray journals = state.path() + "tarvolin/Laeufe/";
    ASSERT_TRUE(createFolders(journals));
    const QByteArray name = "20260307-090500-000000000-1-0.txt";
    test::createFileIn(journals, name,
        stateLine('L', { "2026-03-07", "09:05:00", "klein", "" }) + stateLine('D', { work.path() })
            + stateLine('U', { "Bild.JPG", "bild.jpg" }));
    ASSERT_EQ(::chmod((journals + name).constData(), 0600), 0);
    const std::vector<JournalRun> runs = recentRuns();
    ASSERT_EQ(runs.size(), size_t(1));
    ASSERT_EQ(runs.front().size(), 1);
    EXPECT_FALSE(runs.front().row(0).identity);
    EXPECT_EQ(undoNewest().undone, 1);
    EXPECT_EQ(work.entries(), Names({ "Bild.JPG" }));
}

// A journal of the form that came before this one, as users' state folders hold them: hex
// fields, the files' numbers in decimal, a folder named from the one before. Beside a journal of
// this form, it is listed in its place among the runs, undone by its names and numbers (a file
// whose number is not the row's is left), and pruned as the others are.
TEST(Journal, OfTheFormBeforeIsUndoneByItsNamesAndNumbers)
{
    const test::TempDir state;
    const test::EnvironmentGuard stateHome("XDG_STATE_HOME", state.path());
    const test::TempDir work;
    work.createFile("bild.jpg", "bild");
    work.createFile("notiz.txt", "notiz");
    const QByteArray unter = work.createFolder("unter");
    test::createFileIn(unter, "foto.png", "foto");
    const auto numbersOf = [](const QByteArray &path) {
        struct stat st
        {
        };
        EXPECT_EQ(::stat(path.constData(), &st), 0) << path.toStdString();
        return std::pair { QByteArray::number(quint64(st.st_dev)),
            QByteArray::number(quint64(st.st_ino)) };
    };
    const auto [device, bild] = numbersOf(work.path() + "bild.jpg");
    const QByteArray foto = numbersOf(unter + "foto.png").second;
    const QByteArray journals = state.path() + "tarvolin/Laeufe/";
    ASSERT_TRUE(createFolders(journals));
    const QByteArray name = "20260307-090500-000000000-1-0.txt";
    test::createFileIn(journals, name,
        stateLine('L', { "2026-03-07", "09:05:00", "klein", "", "2" })
            + stateLine('D', { work.path() })
            + stateLine('U', { "Bild.JPG", "bild.jpg", device, bild })
            + stateLine('U', { "Notiz.TXT", "notiz.txt", device, "1" })
            + stateLine('E', { "0", "unter" })
            + stateLine('U', { "Foto.PNG", "foto.png", device, foto }));
    ASSERT_EQ(::chmod((journals + name).constData(), 0600), 0);
    // A run of this form, older than that one.
    {
        RunJournal older("groß");
        ASSERT_TRUE(older.add("/Bilder/", "a.jpg", "A.JPG").ok());
        ASSERT_EQ(::rename((journals + older.id() + ".lauf").constData(),
                      (journals + "20260306-090500-000000000-1-0.lauf").constData()),
            0);
    }
    const std::vector<JournalRun> runs = recentRuns();
    ASSERT_EQ(runs.size(), size_t(2));
    EXPECT_EQ(runs.back().id, "20260306-090500-000000000-1-0");
    const JournalRun &run = runs.front();
    EXPECT_EQ(run.id, "20260307-090500-000000000-1-0");
    EXPECT_EQ(run.date, "2026-03-07");
    ASSERT_EQ(run.size(), 3);
    EXPECT_EQ(run.row(2).folder, unter);
    const UndoCount undone = undoNewest();
    EXPECT_EQ(undone.undone, 2);
    EXPECT_EQ(undone.skipped, 1);
    EXPECT_EQ(work.entries(), Names({ "Bild.JPG", "notiz.txt", "unter" }));
    EXPECT_EQ(test::entriesOf(unter), Names({ "Foto.PNG" }));
}

// A journal of another user's in the user's journals' folder, which only root can have put
// there, is not read: it is not listed, not undone, and named, the terminal says why and ends
// with status 2.
TEST(Journal, OfAnotherUserIsNotRead)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    const test::TempDir work;
    const test::TempDir state;
    const test::EnvironmentGuard stateHome("XDG_STATE_HOME", state.path());
    work.createFile("Bild.JPG");
    runInCore(work.path(), RenameMode::optklein, work.path());
    const std::vector<JournalRun> runs = recentRuns();
    ASSERT_EQ(runs.size(), size_t(1));
    const QByteArray id = runs.front().id;
    const QByteArray path = state.path() + "tarvolin/Laeufe/" + id + ".lauf";
    ASSERT_EQ(::chown(path.constData(), 4242, 4242), 0);
    EXPECT_EQ(readJournal(id).failure().systemError, EPERM);
    EXPECT_TRUE(recentRuns().empty());
    const Program program;
    QByteArray out;
    EXPECT_EQ(program.run({ QStringLiteral("--rückgängig"), QString::fromLatin1(id) }, &out), 2);
    EXPECT_EQ(program.run({ QStringLiteral("--rückgängig") }, &out), 2);
    EXPECT_EQ(work.entries(), Names({ "bild.jpg" }));
}

// A journal is read only as the program writes it: a link, a file others may write, or rows no
// run could have written are not acted on.
TEST(Journal, IsReadWithDistrust)
{
    const test::TempDir work;
    const test::TempDir state;
    const test::EnvironmentGuard stateHome("XDG_STATE_HOME", state.path());
    work.createFile("Bild.JPG");
    runInCore(work.path(), RenameMode::optklein, work.path());
    const std::vector<JournalRun> runs = recentRuns();
    ASSERT_EQ(runs.size(), size_t(1));
    const QByteArray id = runs.front().id;
    const QByteArray path = state.path() + "tarvolin/Laeufe/" + id + ".lauf";
    const QByteArray text = test::contentOf(path);

    ASSERT_EQ(::chmod(path.constData(), 0620), 0);
    EXPECT_EQ(readJournal(id).failure().systemError, EPERM);
    ASSERT_EQ(::chmod(path.constData(), 0600), 0);

    const QByteArray elsewhere = work.path() + "woanders.txt";
    ASSERT_EQ(::rename(path.constData(), elsewhere.constData()), 0);
    ASSERT_EQ(::symlink(elsewhere.constData(), path.constData()), 0);
    EXPECT_EQ(readJournal(id).failure().systemError, EPERM);
    EXPECT_TRUE(recentRuns().empty());
    ASSERT_EQ(::unlink(path.constData()), 0);
    EXPECT_FALSE(readJournal("../" + id).ok());

    // Rows that lead out of a folder or name no plain entry, in this form and in the earlier one;
    // in this form also changed bytes that would make a separator or lie beyond the name.
    const auto folderRecord = [](const QByteArray &folder) {
        return "D/" + QByteArray::number(folder.count('/') - 1) + '/' + folder.sliced(1) + '\n';
    };
    const QByteArray journals = state.path() + "tarvolin/Laeufe/";
    const std::tuple<QByteArray, QByteArray, int> forms[] = {
        { id + ".lauf",
            text.left(text.indexOf('\n') + 1) + folderRecord(work.path() + "../") + "KBild.JPG/\n"
                + folderRecord(work.path()) + "U../bild.jpg/\n" + "UBild.JPG/./\n"
                + "kBild.JPG/0:l/\n" + "kBild.JPG/8:2a/\n",
            5 },
        { id + ".txt",
            stateLine('L', { "2026-03-07", "09:05:00", "klein", "", "2" })
                + stateLine('D', { work.path() + "../" })
                + stateLine('U', { "Bild.JPG", "bild.jpg" }) + stateLine('D', { work.path() })
                + stateLine('U', { "../Bild.JPG", "bild.jpg" })
                + stateLine('U', { "Bild.JPG", "x/y" }),
            3 },
    };
    for (const auto &[name, forged, implausible] : forms) {
        ::unlink((journals + id + ".lauf").constData());
        ::unlink((journals + id + ".txt").constData());
        test::createFileIn(journals, name, forged);
        ASSERT_EQ(::chmod((journals + name).constData(), 0600), 0);
        const Result<JournalRun> read = readJournal(id);
        ASSERT_TRUE(read.ok()) << name.toStdString();
        EXPECT_TRUE(read->empty());
        EXPECT_EQ(read->implausible, implausible);
        EXPECT_EQ(undoRun(*read, false, [](const UndoStep &) {}).refused, implausible);
    }
    EXPECT_EQ(work.entries(), (Names { "bild.jpg", "woanders.txt" }));
}

} // namespace
} // namespace tarvolin
