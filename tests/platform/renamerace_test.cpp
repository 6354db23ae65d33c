// Another program saves into the folder while the renames go on: whatever it saved must survive,
// and the run's own files must stay in sight.
#include "platform/filesystem.h"

#include "support/tempdir.h"
#include "support/teststores.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

// The file's content, empty when there is no such file.
QByteArray contentIfAny(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Saves "racer" under name, created exclusively, as a careful program saves a new file. Whether
// the name was free.
bool saveExclusively(const QByteArray &folder, const QByteArray &name)
{
    const int fd
        = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, "racer", 5) == 5;
    return ::close(fd) == 0 && written;
}

// The stores a change of letter case takes two steps on, each reserved by a placeholder.
std::vector<test::TestStore> storesIgnoringCase()
{
    std::vector<test::TestStore> stores = test::testStores();
    std::erase_if(stores, [](const test::TestStore &store) { return !store.ignoresCase; });
    return stores;
}

// Another program saves exclusively at one exact moment of a rename.
struct MomentRace
{
    const char *name;
    QByteArray oldName;
    QByteArray newName;
    RenameMoment moment;
    QByteArray at; // the name the step after the moment gives the file
    QByteArray racerSaves;
    bool racerGetsTheName; // whether its exclusive create finds the name free
    bool renamed;
    Names entries; // afterwards, dot names included
    QByteArray runFileAt; // where the renamed file is afterwards
    QByteArray nowNamed; // what the rename reports as the file's name, where it is neither
};

const MomentRace momentRaces[] = {
    // Between the two steps of a change of letter case the new spelling is free. The racer gets
    // it, and on such a store its file also holds the old spelling: the file comes into sight
    // under its interrupted name without the dot.
    { "case_change_racer_takes_the_new_name_between_the_steps", "Bild.JPG", "bild.jpg",
        RenameMoment::TemporaryNamed, "bild.jpg", "bild.jpg", true, false,
        { "bild.jpg", "tarvolin~bild.jpg" }, "tarvolin~bild.jpg", "tarvolin~bild.jpg" },
    { "case_change_racer_takes_the_old_spelling_between_the_steps", "Bild.JPG", "bild.jpg",
        RenameMoment::TemporaryNamed, "bild.jpg", "BILD.JPG", true, false,
        { "BILD.JPG", "tarvolin~bild.jpg" }, "tarvolin~bild.jpg", "tarvolin~bild.jpg" },
    // The placeholder holds the name: the racer's exclusive save is refused, nothing replaced.
    { "case_change_second_step_reserved", "Bild.JPG", "bild.jpg", RenameMoment::PlaceholderMade,
        "bild.jpg", "bild.jpg", false, true, { "bild.jpg" }, "bild.jpg", "" },
    { "case_change_first_step_reserved", "Bild.JPG", "bild.jpg", RenameMoment::PlaceholderMade,
        ".tarvolin~bild.jpg", ".tarvolin~bild.jpg", false, true, { "bild.jpg" }, "bild.jpg", "" },
    { "blank_removal_reserved", "Datei 1.txt", "Datei1.txt", RenameMoment::PlaceholderMade,
        "Datei1.txt", "Datei1.txt", false, true, { "Datei1.txt" }, "Datei1.txt", "" },
};

class RaceAtTheMoment : public testing::TestWithParam<std::tuple<test::TestStore, MomentRace>>
{
protected:
    void TearDown() override { setRenameMomentHook({}); }
};

TEST_P(RaceAtTheMoment, NothingReplacedNothingHidden)
{
    const auto &[kind, row] = GetParam();
    if (const std::string skip = kind.skipReason(); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const std::unique_ptr<test::StoreFolder> store = kind.make();
    ASSERT_TRUE(store);
    const QByteArray folder = store->path();
    test::createFileIn(folder, row.oldName, "run");

    int reached = 0;
    bool racerSaved = false;
    setRenameMomentHook([&](RenameMoment moment, const QByteArray &about) {
        if (moment == row.moment && about == row.at) {
            ++reached;
            racerSaved = saveExclusively(folder, row.racerSaves);
        }
    });
    Result<Folder> opened = Folder::open(folder);
    ASSERT_TRUE(opened.ok());
    QByteArray nowNamed;
    const Status status = opened->rename(row.oldName, row.newName, &nowNamed);
    setRenameMomentHook({});

    EXPECT_EQ(reached, 1);
    EXPECT_EQ(racerSaved, row.racerGetsTheName);
    EXPECT_EQ(status.ok(), row.renamed);
    if (!status) {
        EXPECT_EQ(status.failure().kind, FailureKind::AlreadyExists);
    }
    EXPECT_EQ(nowNamed, row.nowNamed);
    EXPECT_EQ(test::entriesOf(folder), row.entries);
    EXPECT_EQ(contentIfAny(folder + row.runFileAt), "run");
    if (racerSaved) {
        EXPECT_EQ(contentIfAny(folder + row.racerSaves), "racer") << "the racer's file destroyed";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, RaceAtTheMoment,
    testing::Combine(testing::ValuesIn(storesIgnoringCase()), testing::ValuesIn(momentRaces)),
    [](const testing::TestParamInfo<std::tuple<test::TestStore, MomentRace>> &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A second program that watches the folder and saves the moment a rename lands, as a sync
// client does: how many of its files a run destroys, and how many of the run's files end up out
// of sight. Whether the watcher comes in between at all is up to the scheduler, so the figures
// vary from run to run and only what happened is checked, never that it happened.
struct RaceOutcome
{
    qsizetype saved = 0; // files the watcher saved
    qsizetype destroyed = 0; // of those, files the renames replaced
    qsizetype lost = 0; // the renamed files themselves that are under neither name
    qsizetype hidden = 0; // the renamed files under a dot name
};

enum class WatcherMode {
    NextName, // saves the next new name when the previous one lands
    FileInHand, // saves the new name when the file in hand gets its interrupted name
};

// Renames each old name to its new one in order while the watcher saves. Every file holds its own
// old name as content.
RaceOutcome race(
    const QByteArray &folder, const Names &oldNames, const Names &newNames, WatcherMode mode)
{
    for (const QByteArray &name : oldNames) {
        test::createFileIn(folder, name, name);
    }
    const test::TempDir work;
    QFile list(QFile::decodeName(work.path() + "names"));
    EXPECT_TRUE(list.open(QIODevice::WriteOnly));
    for (const QByteArray &name : newNames) {
        list.write(name + '\n');
    }
    list.close();

    QProcess watcher;
    watcher.start(QStringLiteral(TARVOLIN_SAVEWATCHER),
        { QFile::decodeName(folder), list.fileName(),
            mode == WatcherMode::NextName ? QStringLiteral("next") : QStringLiteral("in-hand") });
    EXPECT_TRUE(watcher.waitForReadyRead(10'000));
    EXPECT_EQ(watcher.readLine(), QByteArray("ready\n"));

    Result<Folder> opened = Folder::open(folder);
    EXPECT_TRUE(opened.ok());
    for (size_t k = 0; opened && k < oldNames.size(); ++k) {
        (void)opened->rename(oldNames[k], newNames[k]);
    }
    watcher.closeWriteChannel();
    EXPECT_TRUE(watcher.waitForFinished(10'000));

    RaceOutcome outcome;
    for (const QByteArray &name : watcher.readAllStandardOutput().split('\n')) {
        if (!name.isEmpty()) {
            ++outcome.saved;
            outcome.destroyed += contentIfAny(folder + name) != "watcher";
        }
    }
    Names contents;
    for (const QByteArray &entry : test::entriesOf(folder)) {
        contents.push_back(contentIfAny(folder + entry));
        outcome.hidden += entry.startsWith('.') && contents.back() != "watcher";
    }
    for (const QByteArray &name : oldNames) {
        outcome.lost += std::find(contents.begin(), contents.end(), name) == contents.end();
    }
    return outcome;
}

QByteArray number(int k)
{
    return QByteArray::number(k).rightJustified(4, '0');
}

struct WatcherRow
{
    const char *name;
    WatcherMode mode;
    bool caseChange; // lower case, else the blank rule
};

const WatcherRow watcherRows[] = {
    { "blank_rule_next_name", WatcherMode::NextName, false },
    { "lower_case_next_name", WatcherMode::NextName, true },
    { "lower_case_file_in_hand", WatcherMode::FileInHand, true },
};

class RaceWithAWatcher : public testing::TestWithParam<std::tuple<test::TestStore, WatcherRow>>
{
};

TEST_P(RaceWithAWatcher, DestroysNothingHidesNothing)
{
    const auto &[kind, row] = GetParam();
    if (const std::string skip = kind.skipReason(); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const std::unique_ptr<test::StoreFolder> store = kind.make();
    ASSERT_TRUE(store);
    // fusefat damages folders of a few dozen files by itself.
    const int files = kind.quirksOnly ? 20 : 300;
    Names oldNames;
    Names newNames;
    for (int k = 0; k < files; ++k) {
        oldNames.push_back((row.caseChange ? "DATEI" : "Datei ") + number(k) + ".TXT");
        newNames.push_back(
            (row.caseChange ? "datei" : "Datei") + number(k) + (row.caseChange ? ".txt" : ".TXT"));
    }
    const RaceOutcome outcome = race(store->path(), oldNames, newNames, row.mode);
    RecordProperty("saved", int(outcome.saved));
    RecordProperty("destroyed", int(outcome.destroyed));
    RecordProperty("hidden", int(outcome.hidden));
    RecordProperty("lost", int(outcome.lost));
    EXPECT_EQ(outcome.destroyed, 0) << "of " << outcome.saved << " files saved meanwhile";
    EXPECT_EQ(outcome.lost, 0);
    EXPECT_EQ(outcome.hidden, 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, RaceWithAWatcher,
    testing::Combine(testing::ValuesIn(test::testStores()), testing::ValuesIn(watcherRows)),
    [](const testing::TestParamInfo<std::tuple<test::TestStore, WatcherRow>> &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

} // namespace
} // namespace tarvolin
