// A file below a site's folder is read without ever leaving the folder: links that lead out of
// it, onto another mount or into /proc are not followed, nothing but a regular file is read,
// and no more than the bound is read or made room for, whatever size the store reports.
#include "platform/sitefolder.h"

#include "permissionguard.h"
#include "platform/posix.h"
#include "support/exfatmount.h"
#include "support/tempdir.h"

#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

namespace tarvolin {
namespace {

using Outcome = FileInFolder::Outcome;

constexpr qint64 terabyte = qint64(1) << 40;

// A site and, beside it, a folder it must never reach.
class SiteAndOutside : public testing::Test
{
protected:
    void SetUp() override
    {
        site = dir.createFolder("site");
        outside = dir.createFolder("draussen");
        test::createFileIn(outside, "geheim.html", "geheim");
        test::createFileIn(site, "seite.html", "inhalt");
        ASSERT_EQ(::mkdir((site + "unter").constData(), 0755), 0);
        test::createFileIn(site + "unter/", "seite.html", "unten");
        link("seite.html", "verweis.html");
        link("../seite.html", "unter/zurueck.html");
        link("/proc/self/pagemap", "pagemap.html");
        link("../draussen/geheim.html", "draussen.html");
        link(site + "seite.html", "absolut.html");
        link("../draussen", "ordner");
        link("nirgends.html", "kaputt.html");
        ASSERT_EQ(::mkfifo((site + "fifo.html").constData(), 0644), 0);
        ASSERT_EQ(::mkdir((site + "ordner.html").constData(), 0755), 0);
        // A terabyte that takes no room on the disk.
        const int sparse = ::open((site + "riesig.html").constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(sparse, 0);
        ASSERT_EQ(::ftruncate(sparse, terabyte), 0);
        ::close(sparse);
        // A socket: a listener gone, its entry left.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = site + "socket.html";
        ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(socket);
    }

    void link(const QByteArray &target, const QByteArray &at)
    {
        ASSERT_EQ(::symlink(target.constData(), (site + at).constData()), 0) << at.constData();
    }

    const test::TempDir dir;
    QByteArray site;
    QByteArray outside;
};

struct ReadRow
{
    const char *path;
    Outcome outcome;
    QByteArray bytes; // read
    Outcome withoutTheKernelsLookup; // where the kernel has no lookup that stays below
};

const ReadRow readRows[] = {
    { "seite.html", Outcome::Read, "inhalt", Outcome::Read },
    { "unter/seite.html", Outcome::Read, "unten", Outcome::Read },
    // A link that stays inside is followed where the kernel can hold it inside.
    { "verweis.html", Outcome::Read, "inhalt", Outcome::LeavesTheFolder },
    { "unter/zurueck.html", Outcome::Read, "inhalt", Outcome::LeavesTheFolder },
    { "pagemap.html", Outcome::LeavesTheFolder, {}, Outcome::LeavesTheFolder },
    { "draussen.html", Outcome::LeavesTheFolder, {}, Outcome::LeavesTheFolder },
    // An absolute path may lead anywhere: it is never followed.
    { "absolut.html", Outcome::LeavesTheFolder, {}, Outcome::LeavesTheFolder },
    { "ordner/geheim.html", Outcome::LeavesTheFolder, {}, Outcome::LeavesTheFolder },
    { "fifo.html", Outcome::NotAFile, {}, Outcome::NotAFile },
    { "ordner.html", Outcome::NotAFile, {}, Outcome::NotAFile },
    { "socket.html", Outcome::NotAFile, {}, Outcome::NotAFile },
    { "riesig.html", Outcome::TooLarge, {}, Outcome::TooLarge },
    { "kaputt.html", Outcome::Failed, {}, Outcome::LeavesTheFolder },
    { "fehlt.html", Outcome::Failed, {}, Outcome::Failed },
};

TEST_F(SiteAndOutside, EachFileIsReadOnlyWhereItLiesInside)
{
    const Result<SiteFolder> folder = SiteFolder::open(site);
    ASSERT_TRUE(folder);
    for (const ReadRow &row : readRows) {
        const FileInFolder file = folder->read(row.path, 1 << 20, {});
        EXPECT_EQ(int(file.outcome), int(row.outcome)) << row.path;
        EXPECT_EQ(file.bytes, row.bytes) << row.path;
    }
    EXPECT_EQ(folder->read("riesig.html", 1 << 20, {}).size, terabyte);
    EXPECT_EQ(folder->read("fehlt.html", 1 << 20, {}).failure.systemError, ENOENT);
}

// Where the kernel has no lookup that stays below a folder (before Linux 5.6, or a sandbox that
// refuses it), each name is opened without following any link: the same refusals, and no link
// is read at all. The kernel is made to refuse it here, in a process of its own.
TEST_F(SiteAndOutside, WithoutTheKernelsLookupNoLinkIsFollowed)
{
    int results[2];
    ASSERT_EQ(::pipe(results), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(results[0]);
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program { sizeof filter / sizeof filter[0], filter };
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
            || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            ::_exit(2);
        }
        const Result<SiteFolder> folder = SiteFolder::open(site);
        for (const ReadRow &row : readRows) {
            const char outcome = folder ? char(folder->read(row.path, 1 << 20, {}).outcome) : 'x';
            if (::write(results[1], &outcome, 1) != 1) {
                ::_exit(3);
            }
        }
        ::_exit(0);
    }
    ::close(results[1]);
    QByteArray outcomes;
    char outcome;
    while (::read(results[0], &outcome, 1) == 1) {
        outcomes += outcome;
    }
    ::close(results[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "no seccomp filter can be set here";
    }
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(outcomes.size(), qsizetype(std::size(readRows)));
    for (size_t k = 0; k < std::size(readRows); ++k) {
        EXPECT_EQ(int(outcomes[qsizetype(k)]), int(readRows[k].withoutTheKernelsLookup))
            << readRows[k].path;
    }
}

TEST_F(SiteAndOutside, AFileTheUserMayNotReadFails)
{
    test::createFileIn(site, "zu.html", "zu");
    ASSERT_EQ(::chmod((site + "zu.html").constData(), 0), 0);
    const test::PermissionGuard guard;
    const FileInFolder file = SiteFolder::open(site)->read("zu.html", 1 << 20, {});
    EXPECT_EQ(file.outcome, Outcome::Failed);
    EXPECT_EQ(file.failure.systemError, EACCES);
}

// Bind-mounts a folder onto another while it lives, as root; unmounted also where the test
// fails.
class BindMount
{
public:
    BindMount(const QByteArray &from, const QByteArray &onto)
        : m_onto(onto)
        , m_mounted(::mount(from.constData(), onto.constData(), nullptr, MS_BIND, nullptr) == 0)
        , m_error(m_mounted ? 0 : errno)
    { }
    ~BindMount()
    {
        if (m_mounted) {
            ::umount2(m_onto.constData(), MNT_DETACH);
        }
    }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }

private:
    QByteArray m_onto;
    bool m_mounted;
    int m_error;
};

// The same store mounted again inside the site is another mount: not entered.
TEST_F(SiteAndOutside, ABindMountInsideIsNotEntered)
{
    ASSERT_EQ(::mkdir((site + "gebunden").constData(), 0755), 0);
    const BindMount mount(outside, site + "gebunden");
    if (!mount.mounted()) {
        GTEST_SKIP() << "no bind mount can be made here: " << std::strerror(mount.error());
    }
    const FileInFolder file = SiteFolder::open(site)->read("gebunden/geheim.html", 1 << 20, {});
    EXPECT_EQ(file.outcome, Outcome::LeavesTheFolder);
}

TEST_F(SiteAndOutside, NoMoreThanTheBoundIsRead)
{
    const Result<SiteFolder> folder = SiteFolder::open(site);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->read("seite.html", 6, {}).bytes, "inhalt");
    const FileInFolder tooLarge = folder->read("seite.html", 5, {});
    EXPECT_EQ(tooLarge.outcome, Outcome::TooLarge);
    EXPECT_EQ(tooLarge.size, 6);
    EXPECT_EQ(folder->read("seite.html", 6, [] { return true; }).outcome, Outcome::Stopped);
}

// A regular file whose store tells no size, as /proc's do, is read to the bound and no further.
TEST(SiteFolder, AFileThatTellsNoSizeIsReadNoFurtherThanTheBound)
{
    const Result<SiteFolder> proc = SiteFolder::open("/proc/self/");
    ASSERT_TRUE(proc);
    const FileInFolder status = proc->read("status", 1 << 20, {});
    ASSERT_EQ(status.outcome, Outcome::Read);
    EXPECT_TRUE(status.bytes.startsWith("Name:"));
    const FileInFolder bounded = proc->read("status", 16, {});
    EXPECT_EQ(bounded.outcome, Outcome::TooLarge);
    EXPECT_LE(bounded.size, 16 + 4096);
}

using Replaced = FileReplacement::Outcome;

// A page of a site whose content is to be replaced, owned by another user and with a mode of
// its own, beside its links.
class PageToReplace : public testing::Test
{
protected:
    void SetUp() override
    {
        site = dir.createFolder("site");
        ASSERT_EQ(::mkdir((site + "unter").constData(), 0755), 0);
        test::createFileIn(site + "unter/", "seite.html", "alt");
        page = site + "unter/seite.html";
        ASSERT_EQ(::chmod(page.constData(), 0604), 0);
    }

    struct stat statOf(const QByteArray &path) const
    {
        struct stat st
        {
        };
        EXPECT_EQ(::lstat(path.constData(), &st), 0) << path.constData();
        return st;
    }

    const test::TempDir dir;
    QByteArray site;
    QByteArray page;
};

TEST_F(PageToReplace, TakesThePagesPlaceWithItsModeOwnerAndGroup)
{
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(page.constData(), 65534, 65534), 0);
    }
    const struct stat before = statOf(page);
    ReplacementRecord told;
    const FileReplacement replaced = SiteFolder::open(site)->replace(
        "unter/seite.html", "alt", "neu", [&](const ReplacementRecord &record) {
            told = record;
            // Made without a name on this store, before anything is written: a kill now leaves
            // nothing beside the page.
            EXPECT_EQ(test::entriesOf(site + "unter/"), std::vector<QByteArray>({ "seite.html" }));
            EXPECT_EQ(test::contentOf(page), "alt");
            return Status();
        });
    ASSERT_EQ(int(replaced.outcome), int(Replaced::Replaced));
    EXPECT_EQ(told.temporary, ".tarvolin-neu.seite.html");
    EXPECT_EQ(test::contentOf(page), "neu");
    const struct stat after = statOf(page);
    EXPECT_NE(after.st_ino, before.st_ino);
    // The record knew the page by its number before and after.
    EXPECT_EQ(told.file.inode, quint64(before.st_ino));
    EXPECT_EQ(told.replacement.inode, quint64(after.st_ino));
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(test::entriesOf(site + "unter/"), std::vector<QByteArray>({ "seite.html" }));
}

// What is not written: a page that changed since it was read, one that is a link or reached
// through one, one with a second name; each is left as it is, with no file made beside it.
TEST_F(PageToReplace, LeavesWhatItMustNotWrite)
{
    ASSERT_EQ(::symlink("unter", (site + "verweis").constData()), 0);
    ASSERT_EQ(::symlink("seite.html", (site + "unter/verknuepft.html").constData()), 0);
    test::createFileIn(site + "unter/", "doppelt.html", "alt");
    ASSERT_EQ(::link((site + "unter/doppelt.html").constData(),
                  (site + "unter/zweiter.html").constData()),
        0);
    ASSERT_EQ(::mkdir((site + "unter/ordner.html").constData(), 0755), 0);
    const auto entries = test::entriesOf(site + "unter/");
    const Result<SiteFolder> folder = SiteFolder::open(site);
    ASSERT_TRUE(folder);
    const struct
    {
        const char *path;
        Replaced outcome;
    } rows[] = {
        { "unter/seite.html", Replaced::Changed }, // expected differs below
        { "verweis/seite.html", Replaced::Link },
        { "unter/verknuepft.html", Replaced::Link },
        { "unter/doppelt.html", Replaced::HardLinks },
        { "unter/ordner.html", Replaced::NotAFile },
        { "unter/fehlt.html", Replaced::Failed },
    };
    for (const auto &row : rows) {
        const FileReplacement replaced = folder->replace(row.path, "anders", "neu");
        EXPECT_EQ(int(replaced.outcome), int(row.outcome)) << row.path;
    }
    EXPECT_EQ(folder->replace("unter/doppelt.html", "alt", "neu").outcome, Replaced::HardLinks);
    EXPECT_EQ(test::contentOf(page), "alt");
    EXPECT_EQ(test::contentOf(site + "unter/doppelt.html"), "alt");
    EXPECT_EQ(test::entriesOf(site + "unter/"), entries);
}

// Another program that writes the page after it was read and before it is replaced keeps what it
// wrote: the replacement sees it and gives the page back.
TEST_F(PageToReplace, APageChangedJustBeforeItsReplacementIsLeft)
{
    setReplaceMomentHook([&](ReplaceMoment moment, const QByteArray &) {
        if (moment == ReplaceMoment::TemporaryWritten) {
            QFile file(QFile::decodeName(page));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("von einem anderen");
        }
    });
    const auto unhook = qScopeGuard([] { setReplaceMomentHook({}); });
    const FileReplacement replaced
        = SiteFolder::open(site)->replace("unter/seite.html", "alt", "neu");
    EXPECT_EQ(int(replaced.outcome), int(Replaced::Changed));
    EXPECT_EQ(test::contentOf(page), "von einem anderen");
    EXPECT_EQ(test::entriesOf(site + "unter/"), std::vector<QByteArray>({ "seite.html" }));
}

TEST_F(PageToReplace, AStepThatCannotBeRecordedLeavesThePage)
{
    const FileReplacement replaced = SiteFolder::open(site)->replace("unter/seite.html", "alt",
        "neu", [](const ReplacementRecord &) { return Status(failureFromErrno(ENOSPC)); });
    EXPECT_EQ(int(replaced.outcome), int(Replaced::Failed));
    EXPECT_EQ(replaced.failure.systemError, ENOSPC);
    EXPECT_EQ(test::contentOf(page), "alt");
    EXPECT_EQ(test::entriesOf(site + "unter/"), std::vector<QByteArray>({ "seite.html" }));
}

TEST_F(PageToReplace, AFolderThatCannotBeWrittenLeavesThePage)
{
    ASSERT_EQ(::chmod((site + "unter").constData(), 0555), 0);
    const auto reopen = qScopeGuard([&] { ::chmod((site + "unter").constData(), 0755); });
    const test::PermissionGuard guard;
    const FileReplacement replaced
        = SiteFolder::open(site)->replace("unter/seite.html", "alt", "neu");
    EXPECT_EQ(int(replaced.outcome), int(Replaced::Failed));
    EXPECT_EQ(replaced.failure.systemError, EACCES);
    EXPECT_EQ(test::contentOf(page), "alt");
}

// Mounts a tmpfs of a few pages on its folder while it lives, as root; unmounted also where the
// test fails.
class SmallTmpfs
{
public:
    explicit SmallTmpfs(const QByteArray &onto)
        : m_onto(onto)
        , m_mounted(::mount("tarvolin-test", onto.constData(), "tmpfs", 0, "size=64k") == 0)
        , m_error(m_mounted ? 0 : errno)
    { }
    ~SmallTmpfs()
    {
        if (m_mounted) {
            ::umount2(m_onto.constData(), MNT_DETACH);
        }
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }

private:
    QByteArray m_onto;
    bool m_mounted;
    int m_error;
};

// A store too full for the new content: the page stays, and nothing is left beside it.
TEST_F(PageToReplace, AFullStoreLeavesThePage)
{
    const QByteArray full = dir.createFolder("voll");
    const SmallTmpfs mount(full);
    if (!mount.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(mount.error());
    }
    test::createFileIn(full, "seite.html", "alt");
    const QByteArray large(1 << 20, 'x');
    const FileReplacement replaced = SiteFolder::open(full)->replace("seite.html", "alt", large);
    EXPECT_EQ(int(replaced.outcome), int(Replaced::Failed));
    EXPECT_EQ(replaced.failure.systemError, ENOSPC);
    EXPECT_EQ(test::contentOf(full + "seite.html"), "alt");
    EXPECT_EQ(test::entriesOf(full), std::vector<QByteArray>({ "seite.html" }));
}

// A store that cannot exchange two names (exFAT through FUSE): the page is looked at once more
// just before the rename that replaces it.
TEST(ReplaceOnExfat, ReplacesWhereNamesCannotBeExchanged)
{
    TARVOLIN_REQUIRE_EXFAT();
    const test::ExfatMount stick;
    ASSERT_TRUE(stick.mounted());
    stick.createFile("seite.html", "alt");
    const Result<SiteFolder> folder = SiteFolder::open(stick.path());
    ASSERT_TRUE(folder);
    EXPECT_EQ(int(folder->replace("seite.html", "anders", "neu").outcome), int(Replaced::Changed));
    EXPECT_EQ(int(folder->replace("seite.html", "alt", "neu").outcome), int(Replaced::Replaced));
    EXPECT_EQ(stick.content("seite.html"), "neu");
    EXPECT_EQ(stick.entries(), std::vector<QByteArray>({ "seite.html" }));
}

// Killed at each moment of the replacement, the program leaves the page whole: as it was, or
// as it was to become, with the other content beside it under the temporary name.
class KilledReplacement : public PageToReplace, public testing::WithParamInterface<ReplaceMoment>
{
};

TEST_P(KilledReplacement, LeavesThePageWhole)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setReplaceMomentHook([](ReplaceMoment moment, const QByteArray &) {
            if (moment == GetParam()) {
                std::raise(SIGKILL);
            }
        });
        static_cast<void>(SiteFolder::open(site)->replace("unter/seite.html", "alt", "neu"));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const bool swapped = GetParam() == ReplaceMoment::Swapped;
    EXPECT_EQ(test::contentOf(page), swapped ? "neu" : "alt");
    // Where the store makes a file without a name (this one), the new content is named beside
    // the page only once it is written.
    if (GetParam() == ReplaceMoment::Recorded) {
        EXPECT_EQ(test::entriesOf(site + "unter/"), std::vector<QByteArray>({ "seite.html" }));
        return;
    }
    EXPECT_EQ(test::entriesOf(site + "unter/"),
        std::vector<QByteArray>({ ".tarvolin-neu.seite.html", "seite.html" }));
    EXPECT_EQ(test::contentOf(site + "unter/.tarvolin-neu.seite.html"), swapped ? "alt" : "neu");
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledReplacement,
    testing::Values(
        ReplaceMoment::Recorded, ReplaceMoment::TemporaryWritten, ReplaceMoment::Swapped),
    [](const testing::TestParamInfo<ReplaceMoment> &info) {
        switch (info.param) {
        case ReplaceMoment::Recorded:
            return std::string("Recorded");
        case ReplaceMoment::TemporaryWritten:
            return std::string("TemporaryWritten");
        case ReplaceMoment::Swapped:
            return std::string("Swapped");
        }
        return std::string();
    });

} // namespace
} // namespace tarvolin
