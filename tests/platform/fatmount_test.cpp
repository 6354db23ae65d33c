// The FAT volume that the case-insensitive tests run on, and the quirks of fusefat that the rename
// code has to live with. Where fusefat changes its answers, these tests say so first.
#include "support/fatmount.h"
#include "support/mounttools.h"

#include "platform/posix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace tarvolin::test {
namespace {

using Names = std::vector<QByteArray>;

// The mount table, read as the tests' volumes read it, lists mountPoint.
bool mountTableLists(const QByteArray &mountPoint)
{
    EXPECT_TRUE(posix::readMountInfo().ok());
    return test::listedInMountTable(mountPoint);
}

QByteArray withoutSeparator(QByteArray path)
{
    path.chop(1);
    return path;
}

std::string errnoName(int err)
{
    return err == 0 ? std::string("success") : std::string(std::strerror(err));
}

TEST(FatMount, FreshVolumeIsAnEmptyFatMountedRightThere)
{
    TARVOLIN_REQUIRE_FUSE();
    FatMount fat;
    ASSERT_TRUE(fat.mounted());
    EXPECT_TRUE(fat.path().endsWith('/'));
    EXPECT_TRUE(mountTableLists(withoutSeparator(fat.path())));
    // A volume label would show up here as a file.
    EXPECT_EQ(fat.entries(), Names());

    struct stat volume = {};
    struct stat parent = {};
    ASSERT_EQ(::stat(fat.path().constData(), &volume), 0) << std::strerror(errno);
    ASSERT_EQ(::stat((fat.path() + "..").constData(), &parent), 0) << std::strerror(errno);
    EXPECT_NE(volume.st_dev, parent.st_dev);
}

TEST(FatMount, FilesKeepTheirNameAndContent)
{
    TARVOLIN_REQUIRE_FUSE();
    FatMount fat;
    ASSERT_TRUE(fat.mounted());
    fat.createFile("Meine Text Datei.txt", "eins");
    fat.createFile("ganz langer Name mit Leerzeichen 1234567890.html", "zwei");
    EXPECT_EQ(fat.entries(),
        Names({ "Meine Text Datei.txt", "ganz langer Name mit Leerzeichen 1234567890.html" }));
    EXPECT_EQ(fat.content("Meine Text Datei.txt"), "eins");
    EXPECT_EQ(fat.content("ganz langer Name mit Leerzeichen 1234567890.html"), "zwei");
}

class FatOtherSpelling : public testing::TestWithParam<const char *>
{
};

TEST_P(FatOtherSpelling, FindsTheSameFile)
{
    TARVOLIN_REQUIRE_FUSE();
    FatMount fat;
    ASSERT_TRUE(fat.mounted());
    fat.createFile("bild.jpg", "JPEG");
    const QByteArray other = fat.path() + GetParam();

    EXPECT_EQ(fat.content(GetParam()), "JPEG");
    errno = 0;
    EXPECT_EQ(::open(other.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644), -1);
    EXPECT_EQ(errno, EEXIST) << errnoName(errno);
    EXPECT_EQ(fat.entries(), Names({ "bild.jpg" }));
}

INSTANTIATE_TEST_SUITE_P(Spellings, FatOtherSpelling,
    testing::Values("Bild.JPG", "BILD.JPG", "bild.JPG", "bILD.jPg"),
    [](const testing::TestParamInfo<const char *> &info) {
        std::string name = info.param;
        name[name.find('.')] = '_';
        return name;
    });

// One rename on a volume holding "a.txt" ("a") and "b.txt" ("b"), and what it answers.
struct RenameRow
{
    const char *name;
    const char *from;
    const char *to;
    bool noReplace; // renameat2(RENAME_NOREPLACE) instead of rename(2)
    int expectedErrno; // 0: reports success
    Names expectedEntries;
    Names expectedContents; // in the order of expectedEntries
    bool damagesVolume = false; // fusefat leaves the volume damaged, as fsck finds
};

const RenameRow renameRows[] = {
    // The kernel passes the flag on; fusefat (libfuse 2) does not know it.
    { "noreplace_to_a_free_name_is_not_supported", "a.txt", "c.txt", true, EINVAL,
        { "a.txt", "b.txt" }, { "a", "b" } },
    // The kernel sees the taken name before fusefat is asked.
    { "noreplace_to_a_taken_name", "a.txt", "b.txt", true, EEXIST, { "a.txt", "b.txt" },
        { "a", "b" } },
    // The lookup of "A.txt" finds "a.txt" itself, so the name counts as taken.
    { "noreplace_to_another_case_of_itself", "a.txt", "A.txt", true, EEXIST, { "a.txt", "b.txt" },
        { "a", "b" } },
    { "noreplace_to_itself", "a.txt", "a.txt", true, EEXIST, { "a.txt", "b.txt" }, { "a", "b" } },
    // Shows the new case, but the file's cluster chain is gone from the volume.
    { "plain_to_another_case_of_itself_takes_the_new_case_and_damages_the_volume", "a.txt", "A.txt",
        false, 0, { "A.txt", "b.txt" }, { "a", "b" }, true },
    { "plain_to_itself", "a.txt", "a.txt", false, 0, { "a.txt", "b.txt" }, { "a", "b" } },
    // What the rename code must never do on this store: the other file is gone.
    { "plain_to_a_taken_name_replaces_it", "a.txt", "b.txt", false, 0, { "b.txt" }, { "a" } },
    { "plain_to_another_case_of_a_taken_name_replaces_it", "a.txt", "B.TXT", false, 0, { "B.TXT" },
        { "a" } },
};

class FatRename : public testing::TestWithParam<RenameRow>
{
};

TEST_P(FatRename, Answers)
{
    TARVOLIN_REQUIRE_FUSE();
    const RenameRow &row = GetParam();
    FatMount fat;
    ASSERT_TRUE(fat.mounted());
    fat.createFile("a.txt", "a");
    fat.createFile("b.txt", "b");
    const QByteArray from = fat.path() + row.from;
    const QByteArray to = fat.path() + row.to;

    errno = 0;
    const int result = row.noReplace
        ? ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE)
        : ::rename(from.constData(), to.constData());
    const int err = result == 0 ? 0 : errno;

    EXPECT_EQ(err, row.expectedErrno) << errnoName(err);
    EXPECT_EQ(fat.entries(), row.expectedEntries);
    Names contents;
    for (const QByteArray &name : fat.entries()) {
        contents.push_back(fat.content(name));
    }
    EXPECT_EQ(contents, row.expectedContents);
    if (row.damagesVolume) {
        fat.expectDamage();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FatRename, testing::ValuesIn(renameRows),
    [](const testing::TestParamInfo<RenameRow> &info) { return std::string(info.param.name); });

TEST(FatMount, HasNoHardLinks)
{
    TARVOLIN_REQUIRE_FUSE();
    FatMount fat;
    ASSERT_TRUE(fat.mounted());
    fat.createFile("a.txt", "a");

    errno = 0;
    EXPECT_EQ(::link((fat.path() + "a.txt").constData(), (fat.path() + "d.txt").constData()), -1);
    EXPECT_EQ(errno, EPERM) << errnoName(errno);
    EXPECT_EQ(fat.entries(), Names({ "a.txt" }));
}

TEST(FatMount, RefusesNamesBeyondAscii)
{
    TARVOLIN_REQUIRE_FUSE();
    FatMount fat;
    ASSERT_TRUE(fat.mounted());
    const QByteArray name = fat.path()
        + "Gr\xc3\xb6\xc3\x9f"
          "e.txt";

    errno = 0;
    EXPECT_EQ(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644), -1);
    EXPECT_EQ(errno, EPERM) << errnoName(errno);
    EXPECT_EQ(fat.entries(), Names());
}

// One operation on a volume holding "a.txt"; the errno it ends with, 0 for success.
struct GoneRow
{
    const char *name;
    int (*operation)(const QByteArray &volume);
};

int errnoOf(bool succeeded)
{
    return succeeded ? 0 : errno;
}

const GoneRow goneRows[] = {
    // The create before the daemon ended made the kernel forget the folder's attributes, so this
    // asks the daemon; a name looked at within the last second may still be answered from the
    // kernel's cache.
    { "stat_of_the_mount_point",
        [](const QByteArray &volume) {
            struct stat status = {};
            return errnoOf(::stat(volume.constData(), &status) == 0);
        } },
    { "stat_of_a_new_name",
        [](const QByteArray &volume) {
            struct stat status = {};
            return errnoOf(::stat((volume + "b.txt").constData(), &status) == 0);
        } },
    { "open_of_a_file",
        [](const QByteArray &volume) {
            const int fd = ::open((volume + "a.txt").constData(), O_RDONLY | O_CLOEXEC);
            const int err = errnoOf(fd >= 0);
            if (fd >= 0) {
                ::close(fd);
            }
            return err;
        } },
    { "create_of_a_new_file",
        [](const QByteArray &volume) {
            const int fd
                = ::open((volume + "neu.txt").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            const int err = errnoOf(fd >= 0);
            if (fd >= 0) {
                ::close(fd);
            }
            return err;
        } },
    { "opendir_of_the_mount_point",
        [](const QByteArray &volume) {
            const int fd = ::open(volume.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int err = errnoOf(fd >= 0);
            if (fd >= 0) {
                ::close(fd);
            }
            return err;
        } },
    { "rename",
        [](const QByteArray &volume) {
            return errnoOf(
                ::rename((volume + "a.txt").constData(), (volume + "A.txt").constData()) == 0);
        } },
};

class FatGone : public testing::TestWithParam<GoneRow>
{
};

TEST_P(FatGone, EndedDaemonAnswersNotConnected)
{
    TARVOLIN_REQUIRE_FUSE();
    FatMount fat;
    ASSERT_TRUE(fat.mounted());
    fat.createFile("a.txt", "a");
    fat.endDaemon();

    EXPECT_TRUE(mountTableLists(withoutSeparator(fat.path())));
    const int err = GetParam().operation(fat.path());
    EXPECT_EQ(err, ENOTCONN) << errnoName(err);
}

INSTANTIATE_TEST_SUITE_P(Operations, FatGone, testing::ValuesIn(goneRows),
    [](const testing::TestParamInfo<GoneRow> &info) { return std::string(info.param.name); });

// How the volume is left before it goes; afterwards neither mount nor folder may remain.
enum class Leaving { WithFile, Idle, WithDaemonEnded, WithFileOpen };

class FatCleanup : public testing::TestWithParam<Leaving>
{
};

TEST_P(FatCleanup, LeavesNothingBehind)
{
    TARVOLIN_REQUIRE_FUSE();
    QByteArray mountPoint;
    int openFile = -1;
    {
        FatMount fat;
        ASSERT_TRUE(fat.mounted());
        mountPoint = fat.path();
        if (GetParam() != Leaving::Idle) {
            fat.createFile("a.txt", "a");
        }
        if (GetParam() == Leaving::WithDaemonEnded) {
            fat.endDaemon();
        }
        if (GetParam() == Leaving::WithFileOpen) {
            openFile = ::open((mountPoint + "a.txt").constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(openFile, 0) << std::strerror(errno);
        }
    }
    if (openFile >= 0) {
        ::close(openFile);
    }
    EXPECT_FALSE(mountTableLists(withoutSeparator(mountPoint)));
    struct stat status = {};
    errno = 0;
    EXPECT_EQ(::stat(mountPoint.constData(), &status), -1);
    EXPECT_EQ(errno, ENOENT) << errnoName(errno);
    const QByteArray folder = mountPoint.left(withoutSeparator(mountPoint).lastIndexOf('/'));
    errno = 0;
    EXPECT_EQ(::stat(folder.constData(), &status), -1) << "the temporary folder is still there";
    EXPECT_EQ(errno, ENOENT) << errnoName(errno);
}

INSTANTIATE_TEST_SUITE_P(States, FatCleanup,
    testing::Values(
        Leaving::WithFile, Leaving::Idle, Leaving::WithDaemonEnded, Leaving::WithFileOpen),
    [](const testing::TestParamInfo<Leaving> &info) {
        switch (info.param) {
        case Leaving::WithFile:
            return "with_a_file";
        case Leaving::Idle:
            return "empty";
        case Leaving::WithDaemonEnded:
            return "daemon_ended";
        case Leaving::WithFileOpen:
            return "file_still_open";
        }
        return "unknown";
    });

} // namespace
} // namespace tarvolin::test
