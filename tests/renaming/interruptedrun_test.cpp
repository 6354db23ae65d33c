// A run cut short: the system ends the program, the program is killed, the stick is pulled. No
// file may be lost or hidden, and the log holds exactly the files renamed.
#include "platform/casemapping.h"
#include "platform/filesystem.h"
#include "platform/listing.h"
#include "renaming/logrestore.h"
#include "support/exfatmount.h"
#include "support/tempdir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <set>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

QByteArray number(int k)
{
    return QByteArray::number(k).rightJustified(5, '0');
}

// The run over folder in a process of its own.
class RunProcess
{
public:
    // With a moment, the run kills itself there (tarvolin_runfolder).
    RunProcess(const QByteArray &folder, const char *mode, const QByteArray &programFolder,
        const QStringList &moment = {})
    {
        m_process.start(QStringLiteral(TARVOLIN_RUNFOLDER),
            QStringList { QFile::decodeName(folder), QString::fromLatin1(mode),
                QFile::decodeName(programFolder) }
                + moment);
        EXPECT_TRUE(m_process.waitForStarted(10'000));
    }
    ~RunProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }

    // Waits until the run takes file k (from 0); false if it ended before.
    bool waitForFile(qsizetype k)
    {
        const QByteArray line = "file " + QByteArray::number(k) + '\n';
        for (;;) {
            while (m_process.canReadLine()) {
                if (m_process.readLine() == line) {
                    return true;
                }
            }
            if (!m_process.waitForReadyRead(10'000)) {
                return false;
            }
        }
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

// SIGTERM, SIGHUP (the terminal window closed) or SIGINT in the middle of a long run: the run
// ends after the file in hand, every file renamed so far is in the log, the others keep their
// names.
class InterruptedRun : public testing::TestWithParam<int>
{
};

TEST_P(InterruptedRun, SystemEndStopsAfterTheFileInHand)
{
    const test::TempDir dir;
    const test::TempDir programDir;
    constexpr int files = 20'000;
    for (int k = 0; k < files; ++k) {
        dir.createFile("Datei " + number(k));
    }
    RunProcess run(dir.path(), "space", programDir.path());
    ASSERT_TRUE(run.waitForFile(2'000));
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pid_t(run.process().processId()), GetParam());
    ASSERT_TRUE(run.process().waitForFinished(10'000));
    const qint64 endedMs = sinceSignal.elapsed();
    EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(run.process().readAllStandardOutput().endsWith("ended\n"));

    std::set<QByteArray> renamed;
    qsizetype untouched = 0;
    for (const QByteArray &name : dir.entries()) {
        if (name.contains(' ')) {
            ++untouched;
        } else {
            renamed.insert(dir.path() + "Datei " + name.mid(5));
        }
    }
    EXPECT_GT(untouched, 0) << "the run went on to the end";
    EXPECT_GE(renamed.size(), 2'000u);
    std::set<QByteArray> logged;
    for (const QByteArray &row : programDir.content("Mit_Leerzeichen.log").split('\n')) {
        if (!row.isEmpty()) {
            logged.insert(row.mid(28).chopped(1));
        }
    }
    EXPECT_EQ(logged, renamed);
    std::cout << "ended " << endedMs << " ms after the signal, " << renamed.size()
              << " files renamed and logged, " << untouched << " untouched\n";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun, testing::Values(SIGTERM, SIGHUP, SIGINT),
    [](const testing::TestParamInfo<int> &info) {
        return std::string(info.param == SIGTERM ? "SIGTERM"
                : info.param == SIGHUP           ? "SIGHUP"
                                                 : "SIGINT");
    });

// A lower-case run over files DATEI00000.TXT ... on exFAT, each holding its own number.
class KilledRunOnExfat : public testing::Test
{
protected:
    static constexpr int files = 1'500;

    void SetUp() override
    {
        TARVOLIN_REQUIRE_EXFAT();
        exfat.emplace();
        ASSERT_TRUE(exfat->mounted());
        for (int k = 0; k < files; ++k) {
            exfat->createFile("DATEI" + number(k) + ".TXT", number(k));
        }
    }

    // Files under a name the file list does not show, before any listing.
    qsizetype hidden() const
    {
        qsizetype count = 0;
        for (const QByteArray &name : exfat->entries()) {
            count += name.startsWith('.');
        }
        return count;
    }

    // After the next tidying and listing, each file is in the list under its old or its new
    // name, or beside it where a cut-short step left it, and nothing is hidden. Returns how many
    // files are missing.
    qsizetype expectFilesListed()
    {
        tidyLeftOversIn(exfat->path());
        const auto listed = listFiles(exfat->path());
        EXPECT_TRUE(listed.ok());
        std::set<QByteArray> numbers;
        emptyPlaceholders = 0;
        for (const QByteArray &name : listed ? *listed : Names()) {
            const QByteArray plain = name.startsWith("tarvolin~") ? name.mid(9) : name;
            const QByteArray content = exfat->content(name);
            if (content.isEmpty()) {
                // A placeholder that the cut left before the rename onto it.
                ++emptyPlaceholders;
                continue;
            }
            EXPECT_EQ(foldedName(plain), foldedName("datei" + content + ".txt"))
                << name.constData();
            numbers.insert(content);
        }
        EXPECT_EQ(hidden(), 0);
        return files - qsizetype(numbers.size());
    }

    std::optional<test::ExfatMount> exfat;
    qsizetype emptyPlaceholders = 0;
};

// Slow by what it tests: five runs killed, the stick unmounted, checked and mounted again after
// each, about 3.5 s on two processors.
TEST_F(KilledRunOnExfat, NoFileIsHiddenAfterSigkill)
{
    const test::TempDir programDir;
    qsizetype hiddenByKills = 0;
    // Each kill a little later after the file is taken, so that the kills fall at different
    // points of the file's two renames.
    int laterUs = 0;
    for (const int at : { 100, 400, 700, 1'000, 1'300 }) {
        {
            RunProcess run(exfat->path(), "klein", programDir.path());
            ASSERT_TRUE(run.waitForFile(at));
            QThread::usleep(laterUs += 97);
            run.process().kill();
            ASSERT_TRUE(run.process().waitForFinished(10'000));
        }
        hiddenByKills += hidden();
        ASSERT_TRUE(exfat->remount());
        EXPECT_EQ(expectFilesListed(), 0);
        EXPECT_EQ(emptyPlaceholders, 0) << "a placeholder left after the listing";
    }
    std::cout << "5 kills left " << hiddenByKills
              << " files under an interrupted name; none hidden and no placeholder left after the "
                 "listing\n";
}

// exfat-fuse itself, killed in the middle of a rename, now and then loses the entry it was
// writing: at most the file in hand may be missing after each pull. Slow by what it tests: the
// stick pulled and put back again and again, about 2 s on two processors.
TEST_F(KilledRunOnExfat, NoFileIsHiddenWhenTheStickIsPulled)
{
    const test::TempDir programDir;
    qsizetype hiddenByPulls = 0;
    qsizetype missing = 0;
    int pulls = 0;
    for (const int at : { 200, 900 }) {
        {
            RunProcess run(exfat->path(), "klein", programDir.path());
            ASSERT_TRUE(run.waitForFile(at));
            exfat->endDaemon();
            ASSERT_TRUE(run.process().waitForFinished(30'000));
        }
        ++pulls;
        ASSERT_TRUE(exfat->remount());
        hiddenByPulls += hidden();
        missing = expectFilesListed();
        EXPECT_LE(missing, pulls);
    }
    std::cout << pulls << " pulled sticks left " << hiddenByPulls
              << " files under an interrupted name, none hidden after the listing; " << missing
              << " lost by the store\n";
}

// The old full paths that the log's rows hold, in order.
Names loggedPaths(const QByteArray &log)
{
    Names paths;
    for (const LogLine &line : readLog(log)) {
        if (line.kind == LogLine::Kind::Row) {
            paths.push_back(line.path);
        }
    }
    return paths;
}

// A blank removal over "Datei 0000" ... killed at staggered moments: after every kill, each
// renamed file has its row, at most the file in hand has a row without its rename (which the
// restore finds harmless), and after the next listing no placeholder and no file is left over.
void killBlankRunsAtStaggeredMoments(const QByteArray &folder, int files)
{
    const test::TempDir programDir;
    for (int k = 0; k < files; ++k) {
        test::createFileIn(folder, "Datei " + number(k), number(k));
    }
    int kills = 0;
    qsizetype rowsAhead = 0;
    qsizetype placeholdersLeft = 0;
    for (int at = 10; at <= 200; at += 10) {
        {
            RunProcess run(folder, "space", programDir.path());
            if (!run.waitForFile(at)) {
                break;
            }
            QThread::usleep(unsigned(at) * 7);
            run.process().kill();
            ASSERT_TRUE(run.process().waitForFinished(10'000));
        }
        ++kills;
        for (const QByteArray &name : test::entriesOf(folder)) {
            placeholdersLeft += test::contentOf(folder + name).isEmpty();
        }
        tidyLeftOversIn(folder);
        const auto listed = listFiles(folder);
        ASSERT_TRUE(listed.ok());
        std::set<QByteArray> renamed;
        std::set<QByteArray> contents;
        for (const QByteArray &name : *listed) {
            const QByteArray content = test::contentOf(folder + name);
            ASSERT_FALSE(content.isEmpty()) << "a placeholder left: " << name.constData();
            contents.insert(content);
            if (!name.contains(' ')) {
                renamed.insert(folder + "Datei " + name.mid(5));
            }
        }
        EXPECT_EQ(qsizetype(contents.size()), files) << "files lost";
        EXPECT_EQ(test::entriesOf(folder), *listed) << "hidden entries";
        const Names logged = loggedPaths(programDir.content("Mit_Leerzeichen.log"));
        const std::set<QByteArray> rows(logged.begin(), logged.end());
        for (const QByteArray &path : renamed) {
            EXPECT_TRUE(rows.count(path)) << "renamed without its row: " << path.constData();
        }
        for (const QByteArray &path : rows) {
            if (!renamed.count(path)) {
                ++rowsAhead;
                // The row of the file in hand, whose rename never came: its old name is there.
                EXPECT_TRUE(QFile::exists(QFile::decodeName(path))) << path.constData();
            }
        }
    }
    EXPECT_GT(kills, 0);
    std::cout << kills << " kills; every renamed file had its row, " << rowsAhead
              << " rows of a file in hand whose rename never came, " << placeholdersLeft
              << " placeholders left by the kills, none after the listing\n";
}

TEST(KilledBlankRun, EveryRenamedFileHasItsRowOnTheLocalDisk)
{
    const test::TempDir dir;
    killBlankRunsAtStaggeredMoments(dir.path(), 3'000);
}

TEST(KilledBlankRun, EveryRenamedFileHasItsRowOnExfat)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    killBlankRunsAtStaggeredMoments(exfat.path(), 400);
}

// Killed at the moment its placeholder stands, the row of the file in hand is in the log; the
// next listing removes the placeholder, and the restore finds that row's old name there.
TEST(KilledBlankRun, AtThePlaceholderLeavesARowTheRestoreFindsHarmless)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    const test::TempDir programDir;
    for (const QByteArray name : { "Datei 1", "Datei 2", "Datei 3" }) {
        exfat.createFile(name, name);
    }
    {
        RunProcess run(exfat.path(), "space", programDir.path(),
            { QStringLiteral("placeholderMade"), QStringLiteral("Datei2") });
        ASSERT_TRUE(run.process().waitForFinished(10'000));
        ASSERT_EQ(run.process().exitStatus(), QProcess::CrashExit);
    }
    EXPECT_EQ(exfat.entries(), Names({ "Datei 2", "Datei 3", "Datei1", "Datei2" }));
    const QByteArray log = programDir.content("Mit_Leerzeichen.log");
    EXPECT_EQ(loggedPaths(log), Names({ exfat.path() + "Datei 1", exfat.path() + "Datei 2" }));

    tidyLeftOversIn(exfat.path());
    const auto listed = listFiles(exfat.path());
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(*listed, Names({ "Datei 2", "Datei 3", "Datei1" }));
    EXPECT_EQ(exfat.entries(), Names({ "Datei 2", "Datei 3", "Datei1" }));

    std::vector<RestoreOutcome> outcomes;
    const Result<ReadFile> opened = ReadFile::open(programDir.path() + "Mit_Leerzeichen.log");
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(restoreBlanks(*opened, true, [&](const RestoreStep &step) {
        outcomes.push_back(step.outcome);
    }).ok());
    EXPECT_EQ(outcomes,
        std::vector<RestoreOutcome>({ RestoreOutcome::AlreadyRestored, RestoreOutcome::Restored }));
}

} // namespace
} // namespace tarvolin
