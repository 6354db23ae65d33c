#include "platform/filesystem.h"
#include "platform/listing.h"
#include "platform/posix.h"

#include "support/exfatmount.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

struct KindRow
{
    // Becomes the end of the test's name, so it has to be unique among the rows and hold only
    // letters, digits and underscores.
    const char *tag;
    int err;
    FailureKind kind;
};

class FailureKinds : public testing::TestWithParam<KindRow>
{
};

TEST_P(FailureKinds, FromErrno)
{
    EXPECT_EQ(failureKindFromErrno(GetParam().err), GetParam().kind);
    // Several codes share one kind, EIO and ESTALE for instance, so the code itself has to survive
    // the mapping for a caller to tell them apart.
    EXPECT_EQ(failureFromErrno(GetParam().err).systemError, GetParam().err);
}

// The system may report a target folder that holds something as either EEXIST or ENOTEMPTY, so
// both count as a taken name. The last three rows pin what falls through to Other.
INSTANTIATE_TEST_SUITE_P(Errno, FailureKinds,
    testing::Values(KindRow { "EEXIST", EEXIST, FailureKind::AlreadyExists },
        KindRow { "ENOTEMPTY", ENOTEMPTY, FailureKind::AlreadyExists },
        KindRow { "ENOMEDIUM", ENOMEDIUM, FailureKind::DeviceUnavailable },
        KindRow { "ENXIO", ENXIO, FailureKind::DeviceUnavailable },
        KindRow { "ENODEV", ENODEV, FailureKind::DeviceUnavailable },
        KindRow { "EIO", EIO, FailureKind::DeviceUnavailable },
        KindRow { "ENOTCONN", ENOTCONN, FailureKind::DeviceUnavailable },
        KindRow { "ESTALE", ESTALE, FailureKind::DeviceUnavailable },
        KindRow { "ENOENT", ENOENT, FailureKind::Other },
        KindRow { "EACCES", EACCES, FailureKind::Other },
        KindRow { "EROFS", EROFS, FailureKind::Other }),
    [](const testing::TestParamInfo<KindRow> &info) { return std::string(info.param.tag); });

TEST(ProgramFolder, IsTheExecutablesFolderWithOneSeparator)
{
    const Result<QByteArray> folder = programFolder();
    ASSERT_TRUE(folder.ok());
    // applicationDirPath() comes without a slash at its end. The folder is returned with one, so
    // that a file name can be appended directly.
    EXPECT_EQ(*folder, QCoreApplication::applicationDirPath().toLocal8Bit() + '/');
}

// Started through a symbolic link in another folder, the program still finds its own folder.
TEST(ProgramFolder, ResolvesSymbolicLinks)
{
    // This body runs twice. The child started below finds the variable set, prints its answer and
    // returns here; without this branch it would start a child of its own, and so on without end.
    if (qEnvironmentVariableIsSet("TARVOLIN_PRINT_PROGRAM_FOLDER")) {
        printf("folder=%s\n", programFolder()->constData());
        return;
    }
    const test::TempDir dir;
    // The link lies in the temporary folder, so a folder derived from the path the program was
    // started by would be that one, and the comparison at the end would fail.
    const QByteArray link = dir.path() + "verweis";
    ASSERT_EQ(::symlink(QCoreApplication::applicationFilePath().toLocal8Bit().constData(),
                  link.constData()),
        0);
    QProcess process;
    // setProcessEnvironment replaces the whole environment, so the variable is added to a copy of
    // the present one and the child keeps what it may need to run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVOLIN_PRINT_PROGRAM_FOLDER"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    // The filter limits the child to this one test; otherwise it would run the whole suite.
    process.start(QString::fromLocal8Bit(link),
        { QStringLiteral("--gtest_filter=ProgramFolder.ResolvesSymbolicLinks") });
    ASSERT_TRUE(process.waitForFinished(30000));
    // The child's test runner writes lines of its own to the same output, hence a search and not a
    // comparison. The "folder=" in front and the slash and line end behind pin the path at both
    // ends.
    EXPECT_TRUE(process.readAllStandardOutput().contains(
        "folder=" + QCoreApplication::applicationDirPath().toLocal8Bit() + "/\n"));
}

TEST(FileExists, OnlyOrdinaryFilesThatAreNotHidden)
{
    const test::TempDir dir;
    dir.createFile("da.txt");
    // This file exists, so the false expected for it below comes from the dot alone.
    dir.createFile(".versteckt");
    dir.createFolder("Ordner");
    EXPECT_TRUE(fileExists(dir.path() + "da.txt"));
    EXPECT_FALSE(fileExists(dir.path() + ".versteckt"));
    EXPECT_FALSE(fileExists(dir.path() + "Ordner"));
    EXPECT_FALSE(fileExists(dir.path() + "fehlt.txt"));
}

TEST(AppendFile, CreatesAndAppends)
{
    const test::TempDir dir;
    const QByteArray path = dir.path() + "log";
    // The first round has to create the file, the second to find it and write behind its end. An
    // open that emptied the file would leave only "zwei\r\n".
    for (const char *text : { "eins\r\n", "zwei\r\n" }) {
        Result<AppendFile> file = AppendFile::open(path);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file->append(text).ok());
        // Closing is checked like writing, since a system may report a failed write only then.
        ASSERT_TRUE(file->close().ok());
    }
    EXPECT_EQ(dir.content("log"), QByteArray("eins\r\nzwei\r\n"));
}

// Two instances append to one log: a row taken back is taken back only where it is still the
// log's last; another instance's row behind it stays whole, and so does the row.
TEST(AppendFile, RowIsNotTakenBackFromUnderAnotherInstancesRow)
{
    const test::TempDir dir;
    const QByteArray path = dir.path() + "log";
    Result<AppendFile> mine = AppendFile::open(path);
    ASSERT_TRUE(mine.ok());
    ASSERT_TRUE(mine->append("meine Zeile\r\n").ok());
    Result<AppendFile> theirs = AppendFile::open(path);
    ASSERT_TRUE(theirs.ok());
    ASSERT_TRUE(theirs->append("ihre Zeile\r\n").ok());
    EXPECT_FALSE(mine->takeBackLast().ok());
    EXPECT_EQ(dir.content("log"), QByteArray("meine Zeile\r\nihre Zeile\r\n"));
    ASSERT_TRUE(theirs->takeBackLast().ok());
    EXPECT_EQ(dir.content("log"), QByteArray("meine Zeile\r\n"));
}

TEST(AppendFile, MissingFolderFails)
{
    const test::TempDir dir;
    // It is the folder "fehlt" that is missing: open creates a file but no folder on the way to
    // it.
    const Result<AppendFile> file = AppendFile::open(dir.path() + "fehlt/log");
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.failure().kind, FailureKind::Other);
    EXPECT_EQ(file.failure().systemError, ENOENT);
}

// Renames on a store that tells letter case apart (the temporary folder).
class FolderRename : public testing::Test
{
protected:
    // gtest builds a new fixture for each test, so no test sees the entries of another.
    test::TempDir dir;

    Folder open()
    {
        Result<Folder> folder = Folder::open(dir.path());
        // A failed open is only recorded here: ASSERT_TRUE returns without a value and cannot
        // stand in a function that has to return one.
        EXPECT_TRUE(folder.ok());
        return std::move(folder).value();
    }
};

// To the nanosecond of the change time, which the portable rule cannot read.
TEST_F(FolderRename, EqualNamesTouchNothing)
{
    dir.createFile("a.txt");
    // The status change time also moves when a file is renamed away and back on the usual file
    // systems, so comparing it shows a detour that name and content would hide.
    struct stat before;
    ASSERT_EQ(::stat((dir.path() + "a.txt").constData(), &before), 0);
    Folder folder = open();
    // Even in a folder that is gone, equal names are a success.
    ASSERT_TRUE(folder.rename("a.txt", "a.txt").ok());
    struct stat after;
    ASSERT_EQ(::stat((dir.path() + "a.txt").constData(), &after), 0);
    EXPECT_EQ(before.st_ctim.tv_nsec, after.st_ctim.tv_nsec);
    EXPECT_EQ(before.st_ctim.tv_sec, after.st_ctim.tv_sec);
}

// After a's rename the name a is free; the folder's record of its entries follows.
TEST_F(FolderRename, KeepsTrackOfItsOwnRenames)
{
    dir.createFile("A", "1");
    dir.createFile("a", "2");
    dir.createFile("b", "3");
    Folder folder = open();
    // Refused while "a" still holds "2". Once "a" has become "c" the same rename goes through, and
    // the new "c" in turn stops "b". A record made at opening and never updated would get both
    // later answers wrong.
    EXPECT_EQ(folder.rename("A", "a").failure().kind, FailureKind::AlreadyExists);
    ASSERT_TRUE(folder.rename("a", "c").ok());
    ASSERT_TRUE(folder.rename("A", "a").ok());
    EXPECT_EQ(folder.rename("b", "c").failure().kind, FailureKind::AlreadyExists);
    EXPECT_EQ(dir.entries(), Names({ "a", "b", "c" }));
    EXPECT_EQ(dir.content("a"), QByteArray("1"));
    EXPECT_EQ(dir.content("c"), QByteArray("2"));
}

// A run takes the numbers of its files from the listing before it where nothing changed in the
// folder since; a file put in the place of a listed one is known by its own number. Again and
// again, so that where the store's clock ticks coarsely some rounds fall within one tick.
TEST(FolderIdentity, AFileReplacedAfterTheListingIsKnownByItsOwnNumber)
{
    const test::TempDir dir;
    dir.createFile("Bild.JPG", "alt");
    dir.createFile("Foto.PNG", "foto");
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(listFiles(dir.path()).ok());
        dir.createFile(".neu", "neu");
        ASSERT_EQ(
            ::rename((dir.path() + ".neu").constData(), (dir.path() + "Bild.JPG").constData()), 0);
        struct stat now;
        ASSERT_EQ(::stat((dir.path() + "Bild.JPG").constData(), &now), 0);
        Result<Folder> folder = Folder::open(dir.path());
        ASSERT_TRUE(folder.ok());
        const std::optional<FileIdentity> identity = folder->identityOf("Bild.JPG");
        ASSERT_TRUE(identity.has_value());
        ASSERT_EQ(identity->inode, quint64(now.st_ino)) << "round " << round;
    }
}

TEST(FolderOpen, MissingFolderFails)
{
    const test::TempDir dir;
    // A missing folder shows at opening, not at the first rename.
    const Result<Folder> folder = Folder::open(dir.path() + "fehlt/");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.failure().kind, FailureKind::Other);
}

// What tarvolin_renameone prints for the rename of oldName to newName in folder, with the store
// shim at preload loaded into it and the environment's extra variable, where given.
QByteArray renameWithStore(const char *preload, const QByteArray &folder, const char *oldName,
    const char *newName, const QString &variable = {}, const QString &value = {})
{
    QProcess renaming;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QString::fromLocal8Bit(preload));
    if (!variable.isEmpty()) {
        environment.insert(variable, value);
    }
    renaming.setProcessEnvironment(environment);
    renaming.start(QStringLiteral(TARVOLIN_RENAMEONE),
        { QFile::decodeName(folder), QString::fromUtf8(oldName), QString::fromUtf8(newName) });
    EXPECT_TRUE(renaming.waitForFinished(10'000));
    return renaming.readAllStandardOutput();
}

// A store that ignores letter case: exFAT through FUSE, as on a memory stick. It refuses
// RENAME_NOREPLACE and has no hard links, so the renames take the checked way.
class FolderRenameOnExfat : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests use exfat without
    // asking whether it is mounted.
    void SetUp() override
    {
        TARVOLIN_REQUIRE_EXFAT();
        exfat.emplace();
        ASSERT_TRUE(exfat->mounted());
    }

    Folder open()
    {
        Result<Folder> folder = Folder::open(exfat->path());
        EXPECT_TRUE(folder.ok());
        return std::move(folder).value();
    }

    // Empty until SetUp has passed the requirement. A plain member would be mounted while the
    // fixture is being built, before that check.
    std::optional<test::ExfatMount> exfat;
};

TEST_F(FolderRenameOnExfat, ChangeOfLetterCaseTakesEffect)
{
    test::createFileIn(exfat->path(), "Bild.JPG", "bild");
    test::createFileIn(exfat->path(), "foto.tif", "foto");
    Folder folder = open();
    ASSERT_TRUE(folder.rename("Bild.JPG", "bild.jpg").ok());
    ASSERT_TRUE(folder.rename("foto.tif", "FOTO.TIF").ok());
    // Reading the content would find the file under either spelling here. Only the listing shows
    // that the new one was really stored.
    EXPECT_EQ(test::entriesOf(exfat->path()), Names({ "FOTO.TIF", "bild.jpg" }));
    EXPECT_EQ(test::contentOf(exfat->path() + "bild.jpg"), QByteArray("bild"));
    EXPECT_EQ(test::contentOf(exfat->path() + "FOTO.TIF"), QByteArray("foto"));
}

TEST_F(FolderRenameOnExfat, NameTakenInAnotherCaseIsRefused)
{
    test::createFileIn(exfat->path(), "Meine Text Datei.txt", "1");
    test::createFileIn(exfat->path(), "Meine Textdatei.txt", "2");
    Folder folder = open();
    ASSERT_TRUE(folder.rename("Meine Text Datei.txt", "MeineTextDatei.txt").ok());
    // Without its blank this name becomes "MeineTextdatei.txt", which differs from the first
    // file's new name in "d" against "D" alone. No entry has exactly this spelling, but the store
    // holds the two for one name.
    const Status status = folder.rename("Meine Textdatei.txt", "MeineTextdatei.txt");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure().kind, FailureKind::AlreadyExists);
    EXPECT_EQ(
        test::entriesOf(exfat->path()), Names({ "Meine Textdatei.txt", "MeineTextDatei.txt" }));
    EXPECT_EQ(test::contentOf(exfat->path() + "MeineTextDatei.txt"), QByteArray("1"));
    EXPECT_EQ(test::contentOf(exfat->path() + "Meine Textdatei.txt"), QByteArray("2"));
}

// Another file has taken the new name's spelling by the time of the second step: the file comes
// back under its old name, or, where that spelling is taken too, stays under the interrupted name
// that the next listing finishes.
TEST_F(FolderRenameOnExfat, ChangeOfLetterCaseIntoATakenNameReplacesNothing)
{
    exfat->createFile("Bild.JPG", "bild");
    exfat->createFile("Foto.JPG", "foto");
    Folder folder = open();
    ASSERT_TRUE(folder.rename("Foto.JPG", "foto.jpg").ok());
    // The rename before has left "foto.jpg" in just this spelling, so the name is taken and
    // "Bild.JPG" has to stay as it is.
    const Status status = folder.rename("Bild.JPG", "foto.jpg");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure().kind, FailureKind::AlreadyExists);
    EXPECT_EQ(exfat->entries(), Names({ "Bild.JPG", "foto.jpg" }));
}

// The store refuses the second of the two renames: the file is put back under its old name, and
// no placeholder or interrupted name is left.
TEST_F(FolderRenameOnExfat, RefusedSecondStepPutsTheFileBack)
{
    exfat->createFile("Bild.JPG", "bild");
    EXPECT_EQ(renameWithStore(TARVOLIN_REFUSESECONDSTEP, exfat->path(), "Bild.JPG", "bild.jpg"),
        QByteArray::number(int(FailureKind::DeviceUnavailable)) + ' ' + QByteArray::number(EIO)
            + '\n');
    EXPECT_EQ(exfat->entries(), Names({ "Bild.JPG" }));
    EXPECT_EQ(exfat->content("Bild.JPG"), "bild");
}

// The stick is pulled the moment the first step of a change of letter case is done: the file is
// under its interrupted name, and the record keeps the entry that says so. Put back, the stick's
// next listing finishes the file's rename.
TEST_F(FolderRenameOnExfat, StickPulledAfterTheFirstStepLeavesTheRecordToFinishIt)
{
    exfat->createFile("Bild.JPG", "bild");
    EXPECT_EQ(renameWithStore(TARVOLIN_PULLATFIRSTSTEP, exfat->path(), "Bild.JPG", "bild.jpg"),
        QByteArray::number(int(FailureKind::DeviceUnavailable)) + ' ' + QByteArray::number(ENOTCONN)
            + '\n');
    ASSERT_EQ(exfat->entries(), Names({ ".tarvolin~bild.jpg" }));
    EXPECT_EQ(leftOversIn(exfat->path()).interrupted, Names({ ".tarvolin~bild.jpg" }));
    tidyLeftOversIn(exfat->path());
    EXPECT_EQ(exfat->entries(), Names({ "bild.jpg" }));
    EXPECT_EQ(exfat->content("bild.jpg"), "bild");
}

// A store that does a step of the rename and then reports it as failed: the file has its new
// name, so the rename succeeded, and nothing the program made for it stays behind. Cleaning up
// after the reported failure as if the step had not happened would remove the file.
struct DoneButReportedRow
{
    const char *tag;
    bool onExfat; // else on the temporary folder's store, which knows hard links
    const char *step; // as tarvolin_failsafterdoing takes it
    const char *newName;
    const char *content = "bild";
};

class DoneButReportedAsFailed : public testing::TestWithParam<DoneButReportedRow>
{
};

TEST_P(DoneButReportedAsFailed, LeavesTheFileUnderItsNewName)
{
    const DoneButReportedRow &row = GetParam();
    std::optional<test::ExfatMount> exfat;
    std::optional<test::TempDir> dir;
    if (row.onExfat) {
        TARVOLIN_REQUIRE_EXFAT();
        exfat.emplace();
        ASSERT_TRUE(exfat->mounted());
    } else {
        dir.emplace();
    }
    const QByteArray folder = exfat ? exfat->path() : dir->path();
    test::createFileIn(folder, "Bild.JPG", row.content);
    EXPECT_EQ(renameWithStore(TARVOLIN_FAILSAFTERDOING, folder, "Bild.JPG", row.newName,
                  QStringLiteral("TARVOLIN_FAILS_AFTER_DOING"), QString::fromLatin1(row.step)),
        "ok\n");
    ASSERT_EQ(test::entriesOf(folder), Names({ row.newName }));
    EXPECT_EQ(test::contentOf(folder + row.newName), row.content);
    const LeftOvers left = leftOversIn(folder);
    EXPECT_TRUE(left.placeholders.empty() && left.interrupted.empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, DoneButReportedAsFailed,
    testing::Values(DoneButReportedRow { "RenameOverThePlaceholder", true, "renameat", "Foto.jpg" },
        DoneButReportedRow { "FirstStepOfAChangeOfLetterCase", true, "renameat", "bild.jpg" },
        DoneButReportedRow { "RemovalOfTheOldNameAfterItsHardLink", false, "unlinkat", "Foto.jpg" },
        // Empty and in the placeholder's time, the file looks like it: only its old name being
        // gone tells that it took the placeholder's place.
        DoneButReportedRow {
            "EmptyFileInThePlaceholdersTime", true, "renameat-in-its-times", "Foto.jpg", "" }),
    [](const testing::TestParamInfo<DoneButReportedRow> &info) {
        return std::string(info.param.tag);
    });

// The removal of the old name after its hard link fails and did not happen: the link under the
// new name goes again, and the file is under its old name alone.
TEST(FolderRenameByHardLink, FailedRemovalOfTheOldNameTakesTheLinkBack)
{
    const test::TempDir dir;
    test::createFileIn(dir.path(), "Bild.JPG", "bild");
    EXPECT_EQ(renameWithStore(TARVOLIN_FAILSAFTERDOING, dir.path(), "Bild.JPG", "Foto.jpg",
                  QStringLiteral("TARVOLIN_FAILS_AFTER_DOING"), QStringLiteral("unlinkat-undone")),
        QByteArray::number(int(FailureKind::DeviceUnavailable)) + ' ' + QByteArray::number(EIO)
            + '\n');
    EXPECT_EQ(test::entriesOf(dir.path()), Names({ "Bild.JPG" }));
    EXPECT_EQ(test::contentOf(dir.path() + "Bild.JPG"), "bild");
}

// Letter case alone, and a name another folder holds in another letter case.
TEST_F(FolderRenameOnExfat, ChangesTheLetterCaseOfAFolder)
{
    for (const char *name : { "Bilder", "Texte", "texte alt" }) {
        ASSERT_EQ(::mkdir((exfat->path() + name).constData(), 0755), 0);
    }
    test::createFileIn(exfat->path() + "Bilder/", "Foto.JPG", "foto");
    Folder folder = open();
    ASSERT_TRUE(folder.rename("Bilder", "BILDER").ok());
    // "Texte" holds this name in another spelling and is not the entry being renamed, so it is a
    // collision. Two checks on, "Texte" itself changes to "texte" and meets only itself, which is
    // allowed.
    const Status taken = folder.rename("texte alt", "TEXTE");
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.failure().kind, FailureKind::AlreadyExists);
    ASSERT_TRUE(folder.rename("Texte", "texte").ok());
    EXPECT_EQ(exfat->entries(), Names({ "BILDER", "texte", "texte alt" }));
    EXPECT_EQ(test::contentOf(exfat->path() + "BILDER/Foto.JPG"), "foto");
}

TEST_F(FolderRenameOnExfat, MediumGoneIsDeviceUnavailable)
{
    test::createFileIn(exfat->path(), "a", "1");
    Folder folder = open();
    // The folder is opened while the volume still answers, so the failure has to come from the
    // rename and not from the opening.
    exfat->endDaemon();
    const Status status = folder.rename("a", "b");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure().kind, FailureKind::DeviceUnavailable);
}

} // namespace
} // namespace tarvolin
