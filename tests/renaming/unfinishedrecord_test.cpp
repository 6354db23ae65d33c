// The record of unfinished steps: only what it names is tidied, each entry in its own folder, and
// never while another instance's step is under way.
#include "platform/filesystem.h"
#include "platform/journal.h"
#include "platform/unfinishedrecord.h"
#include "support/exfatmount.h"
#include "support/tempdir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

// The record as a run killed after a step leaves it.
void writeRecord(const std::vector<RecordEntry> &entries)
{
    const QByteArray folder = programStateFolder();
    ASSERT_TRUE(openProgramStateFolder(true).ok());
    QFile record(QFile::decodeName(folder + recordFileName));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const RecordEntry &entry : entries) {
        record.write(entry.line());
    }
}

QByteArray recordText()
{
    return test::contentOf(programStateFolder() + recordFileName);
}

// A kill after the rename over a placeholder and before its entry went: the file has the new
// name, and it is empty, as the placeholder was. It is the user's file, renamed: the tidying
// leaves it and drops the entry. A placeholder whose rename never came goes.
TEST(UnfinishedRecord, RenamedEmptyFileIsNotTakenForItsPlaceholder)
{
    const test::TempDir dir;
    dir.createFile("leer.txt");
    dir.createFile("Alt.TXT", "alt");
    dir.createFile("neu.txt");
    writeRecord(
        { { 'R', dir.path(), "leer.txt", "Leer.TXT" }, { 'R', dir.path(), "neu.txt", "Alt.TXT" } });
    EXPECT_EQ(leftOversIn(dir.path()).placeholders, Names({ "neu.txt" }));
    tidyLeftOversIn(dir.path());
    EXPECT_EQ(dir.entries(), Names({ "Alt.TXT", "leer.txt" }));
    EXPECT_EQ(recordText(), "");
}

// The same interrupted name in three folders: the record names it in two of them, and the third
// holds the user's own. Each is finished only in its own folder, through either way of tidying,
// and finishing one leaves the other's line standing until that one is finished too.
TEST(UnfinishedRecord, NamesEachEntryInItsOwnFolder)
{
    const test::TempDir dir;
    const QByteArray ours = dir.createFolder("ours");
    const QByteArray also = dir.createFolder("also");
    const QByteArray theirs = dir.createFolder("theirs");
    for (const QByteArray &folder : { ours, also, theirs }) {
        test::createFileIn(folder, ".tarvolin~bild.jpg", folder);
    }
    writeRecord(
        { { 'I', ours, ".tarvolin~bild.jpg", {} }, { 'I', also, ".tarvolin~bild.jpg", {} } });
    EXPECT_TRUE(leftOversIn(theirs).interrupted.empty());
    tidyLeftOversIn(theirs);
    Result<Folder> other = Folder::open(theirs);
    ASSERT_TRUE(other.ok());
    EXPECT_TRUE(other->leftOvers().interrupted.empty());
    EXPECT_TRUE(other->tidyLeftOvers().empty());
    EXPECT_EQ(test::entriesOf(theirs), Names({ ".tarvolin~bild.jpg" }));

    tidyLeftOversIn(ours);
    EXPECT_EQ(test::entriesOf(ours), Names({ "bild.jpg" }));
    EXPECT_EQ(test::contentOf(ours + "bild.jpg"), ours);
    EXPECT_EQ(leftOversIn(also).interrupted, Names({ ".tarvolin~bild.jpg" }));
    Result<Folder> second = Folder::open(also);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->tidyLeftOvers().finished.size(), size_t(1));
    EXPECT_EQ(test::entriesOf(also), Names({ "bild.jpg" }));
    EXPECT_EQ(test::entriesOf(theirs), Names({ ".tarvolin~bild.jpg" }));
    EXPECT_EQ(recordText(), "");
}

// Whether the process waits for a lock of the record, as the system's table of locks tells.
bool waitsForALock(qint64 pid)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray waiting = " " + QByteArray::number(pid) + " ";
    for (const QByteArray &line : locks.readAll().split('\n')) {
        if (line.contains("->") && line.contains(waiting)) {
            return true;
        }
    }
    return false;
}

// A run in a terminal starts on a stick the moment this run's rename holds its placeholder: the
// terminal's run, which tidies the folder first, waits for the step to end instead of taking the
// placeholder for one a kill left, and then finds nothing to tidy.
TEST(UnfinishedRecord, IsNotTidiedWhileAStepOfAnotherInstanceIsUnderWay)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    exfat.createFile("a b.txt", "ab");
    QProcess terminal;
    bool waited = false;
    setRenameMomentHook([&](RenameMoment moment, const QByteArray &name) {
        if (moment != RenameMoment::PlaceholderMade || name != "ab.txt" || waited) {
            return;
        }
        terminal.start(QStringLiteral(TARVOLIN_EXECUTABLE),
            { QStringLiteral("--klein"), QFile::decodeName(exfat.path()) });
        ASSERT_TRUE(terminal.waitForStarted());
        // Until it waits for the record's lock, or has ended without waiting.
        const QDeadlineTimer bound(20'000);
        while (!waitsForALock(terminal.processId()) && terminal.state() == QProcess::Running
            && !bound.hasExpired()) {
            QThread::msleep(1);
        }
        waited = waitsForALock(terminal.processId());
        EXPECT_TRUE(waited) << "the other run did not wait for the step";
        EXPECT_EQ(exfat.entries(), Names({ "a b.txt", "ab.txt" }));
    });
    Result<Folder> folder = Folder::open(exfat.path());
    ASSERT_TRUE(folder.ok());
    const Status renamed = folder->rename("a b.txt", "ab.txt");
    setRenameMomentHook({});
    EXPECT_TRUE(renamed.ok());
    ASSERT_TRUE(terminal.waitForFinished(20'000));
    EXPECT_EQ(terminal.exitCode(), 0) << terminal.readAllStandardError().toStdString();
    EXPECT_EQ(exfat.entries(), Names({ "ab.txt" }));
    EXPECT_EQ(exfat.content("ab.txt"), "ab");
}

} // namespace
} // namespace tarvolin
