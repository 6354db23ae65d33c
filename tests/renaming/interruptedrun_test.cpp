// A run cut short: the system ends the program, the program is killed, the stick is pulled. No
// file may be lost or hidden, and the log holds exactly the files renamed.
#include "platform/casemapping.h"
#include "platform/filesystem.h"
#include "platform/listing.h"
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
    RunProcess(const QByteArray &folder, const char *mode, const QByteArray &programFolder)
    {
        m_process.start(QStringLiteral(TARVOLIN_RUNFOLDER),
            { QFile::decodeName(folder), QString::fromLatin1(mode),
                QFile::decodeName(programFolder) });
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

// SIGTERM in the middle of a long run: the run ends after the file in hand, every file renamed
// so far is in the log, the others keep their names.
TEST(InterruptedRun, SystemEndStopsAfterTheFileInHand)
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
    ::kill(pid_t(run.process().processId()), SIGTERM);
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
    std::cout << "ended " << endedMs << " ms after SIGTERM, " << renamed.size()
              << " files renamed and logged, " << untouched << " untouched\n";
}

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

    // After the next listing, each file is in the list under its old or its new name, or beside
    // it where a cut-short step left it, and nothing is hidden. Returns how many files are
    // missing.
    qsizetype expectFilesListed()
    {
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
    }
    std::cout << "5 kills left " << hiddenByKills << " files under an interrupted name, "
              << emptyPlaceholders << " empty placeholders; none hidden after the listing\n";
}

// exfat-fuse itself, killed in the middle of a rename, now and then loses the entry it was
// writing: at most the file in hand may be missing after each pull.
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

} // namespace
} // namespace tarvolin
