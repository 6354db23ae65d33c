#include "platform/walktree.h"

#include "permissionguard.h"
#include "support/tempdir.h"

#include <QByteArrayList>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvolin {
namespace {

using test::TempDir;

// An empty list gives an empty text, hence the double blanks in the expected lines.
QByteArray joined(const std::vector<QByteArray> &names)
{
    return QByteArrayList(names.begin(), names.end()).join(',');
}

// Each folder the walk visits, in order: its path, files, folders, unentered, and "!" where it
// could not be read.
QByteArrayList walked(const QByteArray &root)
{
    QByteArrayList seen;
    const Status status = walkTree(root, [&](const WalkedFolder &folder) {
        // The others are sorted in a copy, so their order is not checked; files and folders are
        // compared in the order the walk gives them.
        std::vector<QByteArray> others = folder.others;
        std::sort(others.begin(), others.end());
        seen << "[" + folder.path + "] files " + joined(folder.files) + " folders "
                + joined(folder.folders) + " unentered " + joined(folder.unentered) + " others "
                + joined(others) + (folder.failure ? " !" : "");
        return true;
    });
    EXPECT_TRUE(status);
    return seen;
}

TEST(WalkTree, GoesDepthFirstAndLeavesHiddenFoldersAndLinksToFoldersAlone)
{
    const TempDir dir;
    const QByteArray b = dir.createFolder("b");
    const QByteArray a = dir.createFolder("A");
    test::createFileIn(a, "x.html");
    // The path from createFolder already ends in a slash, so names are appended directly.
    const QByteArray deep = a + "tief/";
    ASSERT_EQ(::mkdir(deep.constData(), 0755), 0);
    test::createFileIn(deep, "y.png");
    test::createFileIn(b, "z.css");
    dir.createFile("index.html");
    dir.createFile(".htaccess");
    const QByteArray hidden = dir.createFolder(".git");
    test::createFileIn(hidden, "config");
    // The targets are relative to the folder holding the links. The link to a folder is expected
    // among the unentered, while the link to a file and the one leading nowhere both count as
    // files.
    ASSERT_EQ(::symlink("A", (dir.path() + "link").constData()), 0);
    ASSERT_EQ(::symlink("index.html", (dir.path() + "auch.html").constData()), 0);
    ASSERT_EQ(::symlink("nirgends", (dir.path() + "weg").constData()), 0);

    // "A" comes before "b" although "b" was created first, and all of "A" is finished before "b"
    // begins.
    EXPECT_EQ(walked(dir.path()),
        QByteArrayList({ "[] files auch.html,index.html,weg folders A,b unentered .git,link "
                         "others .htaccess",
            "[A/] files x.html folders tief unentered  others ",
            "[A/tief/] files y.png folders  unentered  others ",
            "[b/] files z.css folders  unentered  others " }));
}

TEST(WalkTree, StopsWhereTheVisitorSays)
{
    const TempDir dir;
    dir.createFolder("a");
    dir.createFolder("b");
    QByteArrayList seen;
    ASSERT_TRUE(walkTree(dir.path(), [&](const WalkedFolder &folder) {
        seen << folder.path;
        // True only for the root, whose path is empty. The visit to "a/" returns false, so "b/" is
        // never seen, yet the walk still counts as successful.
        return folder.path.isEmpty();
    }));
    EXPECT_EQ(seen, QByteArrayList({ "", "a/" }));
}

// A folder is left after everything inside it, so that its entries can be renamed last.
TEST(WalkTree, LeavesEachFolderAfterItsSubfolders)
{
    const TempDir dir;
    const QByteArray a = dir.createFolder("a");
    ASSERT_EQ(::mkdir((a + "tief").constData(), 0755), 0);
    dir.createFolder("b");
    QByteArrayList seen;
    ASSERT_TRUE(walkTree(
        dir.path(),
        [&](const WalkedFolder &folder) {
            seen << "visit [" + folder.path + "]";
            return true;
        },
        [&](const WalkedFolder &folder) {
            seen << "leave [" + folder.path + "] folders " + joined(folder.folders);
            // Returning false on leaving "b/" ends the walk there, so the root is never left and
            // "leave []" is missing from the expected list.
            return folder.path != "b/";
        }));
    EXPECT_EQ(seen,
        QByteArrayList({ "visit []", "visit [a/]", "visit [a/tief/]", "leave [a/tief/] folders ",
            "leave [a/] folders tief", "visit [b/]", "leave [b/] folders " }));
}

TEST(WalkTree, NamesAreTheirBytes)
{
    const TempDir dir;
    // The folder's name is not valid UTF-8, and the file's "ü" is a "u" followed by a combining
    // mark. Both must come back byte for byte, neither replaced nor composed.
    const QByteArray folder = dir.createFolder("Fotos \xe9t\xe9");
    test::createFileIn(folder, "Mu\xcc\x88ller.png");
    EXPECT_EQ(walked(dir.path()).last(),
        "[Fotos \xe9t\xe9/] files Mu\xcc\x88ller.png folders  unentered  others ");
}

TEST(WalkTree, AFolderThatCannotBeReadIsVisitedWithItsFailure)
{
    const TempDir dir;
    const QByteArray closed = dir.createFolder("zu");
    test::createFileIn(closed, "geheim.html");
    ASSERT_EQ(::chmod(closed.constData(), 0), 0);
    // Locals go in reverse order: the capabilities come back first, then the folder's mode, and
    // the temporary folder goes last.
    const auto reopen = qScopeGuard([&] { ::chmod(closed.constData(), 0755); });
    // Without this, root would read the folder in spite of mode 0 and report "geheim.html".
    const test::PermissionGuard guard;
    // The root still lists "zu", and walked() expects success: an unreadable subfolder does not
    // fail the walk as an unreadable root does.
    EXPECT_EQ(walked(dir.path()),
        QByteArrayList({ "[] files  folders zu unentered  others ",
            "[zu/] files  folders  unentered  others  !" }));
}

TEST(WalkTree, ARootThatCannotBeReadFails)
{
    const TempDir dir;
    EXPECT_FALSE(walkTree(dir.path() + "fehlt/", [](const WalkedFolder &) { return true; }));
    dir.createFile("datei");
    // A root that exists but is a file fails as well.
    EXPECT_FALSE(walkTree(dir.path() + "datei", [](const WalkedFolder &) { return true; }));
}

// A mount on a folder for as long as it lives: a tmpfs, or another folder bound there (another
// mount of the same file system). Unmounted when it goes, also where the test fails.
class TestMount
{
public:
    explicit TestMount(const QByteArray &folder, const QByteArray &boundFrom = {})
        : m_folder(folder)
        , m_mounted(boundFrom.isEmpty()
                  ? ::mount("tarvolin-test", folder.constData(), "tmpfs", 0, "size=1m") == 0
                  : ::mount(boundFrom.constData(), folder.constData(), nullptr, MS_BIND, nullptr)
                      == 0)
    {
        m_error = m_mounted ? 0 : errno;
    }
    ~TestMount()
    {
        if (m_mounted) {
            ::umount2(m_folder.constData(), MNT_DETACH);
        }
    }
    TestMount(const TestMount &) = delete;
    TestMount &operator=(const TestMount &) = delete;

    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_mounted;
    int m_error = 0;
};

TEST(WalkTree, EntersNoOtherFileSystem)
{
    const TempDir dir;
    const QByteArray other = dir.createFolder("anderes");
    const TestMount mount(other);
    if (!mount.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(mount.error());
    }
    test::createFileIn(other, "fremd.html");
    dir.createFile("index.html");
    EXPECT_EQ(walked(dir.path()),
        QByteArrayList({ "[] files index.html folders  unentered anderes others " }));
}

// A folder from outside the tree bound into it is the same file system on the same device, but
// another mount: the walk leaves it alone, as it leaves another file system.
TEST(WalkTree, EntersNoOtherMountOfTheSameFileSystem)
{
    const TempDir outside;
    outside.createFile("privat.html");
    const TempDir dir;
    const QByteArray bound = dir.createFolder("gebunden");
    const TestMount mount(bound, outside.path());
    if (!mount.mounted()) {
        GTEST_SKIP() << "no folder can be bound here (root needed): "
                     << std::strerror(mount.error());
    }
    struct stat inside;
    struct stat there;
    ASSERT_EQ(::stat(dir.path().constData(), &inside), 0);
    ASSERT_EQ(::stat(bound.constData(), &there), 0);
    ASSERT_EQ(inside.st_dev, there.st_dev);
    dir.createFile("index.html");
    EXPECT_EQ(walked(dir.path()),
        QByteArrayList({ "[] files index.html folders  unentered gebunden others " }));
}

// Between the reading of a folder and the walk into its subfolder, another program swaps the
// subfolder for a link to a folder outside the tree: the walk does not follow it, visits the
// subfolder with its failure, and never reads what the link leads to.
TEST(WalkTree, EntersNoFolderSwappedForALinkAfterItsParentWasRead)
{
    const TempDir outside;
    outside.createFile("privat.html");
    const TempDir dir;
    test::createFileIn(dir.createFolder("Sub"), "seite.html");
    QByteArrayList seen;
    const Status status = walkTree(dir.path(), [&](const WalkedFolder &folder) {
        seen << "[" + folder.path + "] files " + joined(folder.files)
                + (folder.failure ? " !" : "");
        if (folder.path.isEmpty()) {
            EXPECT_EQ(
                ::rename((dir.path() + "Sub").constData(), (dir.path() + ".weg").constData()), 0);
            EXPECT_EQ(
                ::symlink(outside.path().chopped(1).constData(), (dir.path() + "Sub").constData()),
                0);
        }
        return true;
    });
    EXPECT_TRUE(status);
    EXPECT_EQ(seen, QByteArrayList({ "[] files ", "[Sub/] files  !" }));
}

} // namespace
} // namespace tarvolin
