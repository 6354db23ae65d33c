// Another program saves into the folder while the renames go on: whatever it saved must survive.
#include "platform/filesystem.h"

#include "support/exfatmount.h"
#include "support/fatmount.h"
#include "support/tempdir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

struct RaceOutcome
{
    qsizetype saved = 0; // files the watcher saved
    qsizetype destroyed = 0; // of those, files the renames replaced
    qsizetype lost = 0; // the renamed files themselves that are under neither name
};

// The file's content, empty when there is no such file.
QByteArray contentIfAny(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Renames each old name to its new one in order while the watcher saves the next new name the
// moment the previous one lands. Every file holds its own old name as content.
RaceOutcome race(const QByteArray &folder, const Names &oldNames, const Names &newNames)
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
    watcher.start(
        QStringLiteral(TARVOLIN_SAVEWATCHER), { QFile::decodeName(folder), list.fileName() });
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
    for (size_t k = 0; k < oldNames.size(); ++k) {
        outcome.lost += contentIfAny(folder + oldNames[k]) != oldNames[k]
            && contentIfAny(folder + newNames[k]) != oldNames[k];
    }
    return outcome;
}

QByteArray number(int k)
{
    return QByteArray::number(k).rightJustified(4, '0');
}

// The blank rule's renames: each new name is free until the watcher takes it.
void runRace(const QByteArray &folder, int files)
{
    Names oldNames;
    Names newNames;
    for (int k = 0; k < files; ++k) {
        oldNames.push_back("Datei " + number(k) + ".txt");
        newNames.push_back("Datei" + number(k) + ".txt");
    }
    const RaceOutcome outcome = race(folder, oldNames, newNames);
    EXPECT_GT(outcome.saved, 0) << "the watcher never came in between";
    EXPECT_EQ(outcome.destroyed, 0) << "of " << outcome.saved << " files saved meanwhile";
    EXPECT_EQ(outcome.lost, 0);
}

TEST(RenameRace, FilesSavedMeanwhileSurviveOnExfat)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    runRace(exfat.path(), 300);
}

} // namespace
} // namespace tarvolin
