#include "sitefolder.h"

#include "posix.h"

#include <QList>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <stdio.h> // renameat2

namespace tarvolin {
namespace {

constexpr int openFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Opens path below the folder dirFd is open on by the kernel's own lookup that never leaves it:
// a link is followed only where it stays below, never by an absolute path, never through /proc's
// links to open files, never onto another mount. -1 with errno ENOSYS where the kernel has none.
int openBeneath(int dirFd, const QByteArray &path)
{
    open_how how {};
    how.flags = openFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    // A link with ".." in it fails with EAGAIN where any rename on the system came during the
    // lookup, and the kernel could not tell that it stayed below: tried again, a few times.
    constexpr int triesWhileRenamed = 64;
    for (int tries = 0;;) {
        const long fd = ::syscall(SYS_openat2, dirFd, path.constData(), &how, sizeof how);
        if (fd >= 0 || (errno != EINTR && (errno != EAGAIN || ++tries >= triesWhileRenamed))) {
            return int(fd);
        }
    }
}

// The same where the kernel has no such lookup: each name opened without following any link,
// so a link is not read at all; staying on the folder's store is checked folder by folder.
int openWithoutLinks(int dirFd, const QByteArray &path, dev_t device)
{
    posix::Descriptor folder;
    int at = dirFd;
    qsizetype start = 0;
    for (;;) {
        const qsizetype slash = path.indexOf('/', start);
        const QByteArray name = path.mid(start, slash < 0 ? -1 : slash - start);
        if (slash < 0) {
            return ::openat(at, name.constData(), openFlags | O_NOFOLLOW);
        }
        posix::Descriptor next(
            ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!next.valid()) {
            // A link in the folder's place may be refused as no folder: it is a link.
            if (errno == ENOTDIR && ::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(st.st_mode)) {
                errno = ELOOP;
            }
            return -1;
        }
        if (::fstat(next.get(), &st) != 0) {
            return -1;
        }
        if (st.st_dev != device) {
            errno = EXDEV;
            return -1;
        }
        folder = std::move(next);
        at = folder.get();
        start = slash + 1;
    }
}

// Opens the folder at path below dirFd ("" for dirFd itself) without following any link and
// without leaving dirFd's mount: where a file is to be written, no link on the way is trusted.
int openFolderBeneath(int dirFd, const QByteArray &path, dev_t device)
{
    if (path.isEmpty()) {
        return ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    }
    open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
    long fd;
    do {
        fd = ::syscall(SYS_openat2, dirFd, path.constData(), &how, sizeof how);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != ENOSYS) {
        return int(fd);
    }
    posix::Descriptor folder(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    for (const QByteArray &name : path.split('/')) {
        if (name.isEmpty()) {
            continue;
        }
        posix::Descriptor next(::openat(
            folder.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!next.valid()) {
            if (errno == ENOTDIR
                && ::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(st.st_mode)) {
                errno = ELOOP;
            }
            return -1;
        }
        if (::fstat(next.get(), &st) != 0) {
            return -1;
        }
        if (st.st_dev != device) {
            errno = EXDEV;
            return -1;
        }
        folder = std::move(next);
    }
    return folder.release();
}

// Whether the file fd reads holds exactly expected.
bool holds(int fd, QByteArrayView expected)
{
    QByteArray bytes(expected.size() + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += n;
    }
    return got == expected.size() && QByteArrayView(bytes.constData(), got) == expected;
}

Status writeAll(int fd, QByteArrayView bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return failureFromErrno(errno);
        }
        written += n;
    }
    return {};
}

} // namespace

Result<SiteFolder> SiteFolder::open(const QByteArray &path)
{
    posix::Descriptor fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return failureFromErrno(errno);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        return failureFromErrno(errno);
    }
    SiteFolder folder;
    folder.m_handle = SystemHandle(fd.release());
    folder.m_path = path.endsWith('/') ? path : path + '/';
    folder.m_volume = quint64(st.st_dev);
    return folder;
}

FileInFolder SiteFolder::read(
    const QByteArray &relativePath, qint64 maxSize, const StopRequest &stop) const
{
    using Outcome = FileInFolder::Outcome;
    const int dirFd = int(m_handle.get());
    int opened = openBeneath(dirFd, relativePath);
    if (opened < 0 && errno == ENOSYS) {
        opened = openWithoutLinks(dirFd, relativePath, dev_t(m_volume));
    }
    const posix::Descriptor file(opened);
    if (!file.valid()) {
        switch (errno) {
        case EXDEV: // out of the folder, or onto another mount
        case ELOOP: // a link to one of /proc's open files, or (without the kernel's lookup) any
            return { Outcome::LeavesTheFolder, {}, 0, {}, {} };
        case ENXIO: // a socket
            return { Outcome::NotAFile, {}, 0, {}, {} };
        default:
            return { Outcome::Failed, {}, 0, failureFromErrno(errno), {} };
        }
    }
    struct stat st;
    if (::fstat(file.get(), &st) != 0) {
        return { Outcome::Failed, {}, 0, failureFromErrno(errno), {} };
    }
    if (!S_ISREG(st.st_mode)) {
        return { Outcome::NotAFile, {}, 0, {}, {} };
    }
    FileInFolder read = readAll(
        [&](char *buffer, qint64 count) -> Result<qint64> {
            for (;;) {
                const ssize_t n = ::read(file.get(), buffer, size_t(count));
                if (n >= 0) {
                    return qint64(n);
                }
                if (errno != EINTR) {
                    return failureFromErrno(errno);
                }
            }
        },
        qint64(st.st_size), maxSize, stop);
    read.identity = { quint64(st.st_dev), quint64(st.st_ino) };
    return read;
}

FileReplacement SiteFolder::check(const QByteArray &relativePath) const
{
    using Outcome = FileReplacement::Outcome;
    const qsizetype slash = relativePath.lastIndexOf('/');
    const posix::Descriptor folder(openFolderBeneath(
        int(m_handle.get()), slash < 0 ? QByteArray() : relativePath.left(slash), dev_t(m_volume)));
    if (!folder.valid()) {
        switch (errno) {
        case EXDEV:
            return { Outcome::LeavesTheFolder, {} };
        case ELOOP:
            return { Outcome::Link, {} };
        default:
            return { Outcome::Failed, failureFromErrno(errno) };
        }
    }
    struct stat page;
    if (::fstatat(folder.get(), relativePath.mid(slash + 1).constData(), &page, AT_SYMLINK_NOFOLLOW)
        != 0) {
        return { Outcome::Failed, failureFromErrno(errno) };
    }
    if (S_ISLNK(page.st_mode)) {
        return { Outcome::Link, {} };
    }
    if (!S_ISREG(page.st_mode)) {
        return { Outcome::NotAFile, {} };
    }
    if (page.st_nlink > 1) {
        return { Outcome::HardLinks, {} };
    }
    return { Outcome::Replaced, {} };
}

Status SiteFolder::remove(const QByteArray &relativePath) const
{
    const qsizetype slash = relativePath.lastIndexOf('/');
    const posix::Descriptor folder(openFolderBeneath(
        int(m_handle.get()), slash < 0 ? QByteArray() : relativePath.left(slash), dev_t(m_volume)));
    if (!folder.valid()
        || ::unlinkat(folder.get(), relativePath.mid(slash + 1).constData(), 0) != 0) {
        return failureFromErrno(errno);
    }
    return {};
}

BegunReplacement SiteFolder::beginReplace(const QByteArray &relativePath,
    const QByteArray &expected, QByteArrayView replacement, const RecordReplacement &record) const
{
    using Outcome = FileReplacement::Outcome;
    const auto refused = [](Outcome outcome, Failure failure = {}) {
        return BegunReplacement { std::nullopt, { outcome, failure } };
    };
    const qsizetype slash = relativePath.lastIndexOf('/');
    const QByteArray name = relativePath.mid(slash + 1);
    posix::Descriptor folder(openFolderBeneath(
        int(m_handle.get()), slash < 0 ? QByteArray() : relativePath.left(slash), dev_t(m_volume)));
    if (!folder.valid()) {
        switch (errno) {
        case EXDEV:
            return refused(Outcome::LeavesTheFolder);
        case ELOOP:
            return refused(Outcome::Link);
        default:
            return refused(Outcome::Failed, failureFromErrno(errno));
        }
    }
    struct stat page;
    if (::fstatat(folder.get(), name.constData(), &page, AT_SYMLINK_NOFOLLOW) != 0) {
        return refused(Outcome::Failed, failureFromErrno(errno));
    }
    if (S_ISLNK(page.st_mode)) {
        return refused(Outcome::Link);
    }
    if (!S_ISREG(page.st_mode)) {
        return refused(Outcome::NotAFile);
    }
    if (page.st_nlink > 1) {
        return refused(Outcome::HardLinks);
    }
    {
        const posix::Descriptor old(::openat(
            folder.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened;
        if (!old.valid() || ::fstat(old.get(), &opened) != 0) {
            return refused(Outcome::Failed, failureFromErrno(errno));
        }
        if (opened.st_dev != page.st_dev || opened.st_ino != page.st_ino
            || !holds(old.get(), expected)) {
            return refused(Outcome::Changed);
        }
    }
    // The new content in a file of its own beside the page, for this user alone until it has
    // the page's mode. Where the store can make a file without a name, it gets its name only
    // once its row is in the journal and its content written: a kill before leaves nothing
    // beside the page that no row names.
    static const bool procFds = ::faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0;
    posix::Descriptor fresh(
        procFds ? ::openat(folder.get(), ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600) : -1);
    const bool unnamed = fresh.valid();
    QByteArray temporary;
    for (int attempt = 0; attempt < 100 && temporary.isEmpty(); ++attempt) {
        const QByteArray candidate = temporaryNameFor(name, attempt);
        if (unnamed) {
            struct stat taken;
            if (::fstatat(folder.get(), candidate.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
                continue;
            }
            if (errno != ENOENT) {
                return refused(Outcome::Failed, failureFromErrno(errno));
            }
            temporary = candidate;
            break;
        }
        fresh = posix::Descriptor(::openat(folder.get(), candidate.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fresh.valid()) {
            temporary = candidate;
        } else if (errno != EEXIST) {
            return refused(Outcome::Failed, failureFromErrno(errno));
        }
    }
    if (temporary.isEmpty()) {
        return refused(Outcome::Failed, failureFromErrno(EEXIST));
    }
    bool named = !unnamed;
    const auto forget = [&](Failure failure) {
        if (named) {
            ::unlinkat(folder.get(), temporary.constData(), 0);
        }
        return refused(Outcome::Failed, failure);
    };
    if (record) {
        struct stat made;
        if (::fstat(fresh.get(), &made) != 0) {
            return forget(failureFromErrno(errno));
        }
        const ReplacementRecord told { temporary, { quint64(page.st_dev), quint64(page.st_ino) },
            { quint64(made.st_dev), quint64(made.st_ino) } };
        if (const Status recorded = record(told); !recorded) {
            return forget(recorded.failure());
        }
    }
    moment(ReplaceMoment::Recorded, relativePath);
    if (const Status written = writeAll(fresh.get(), replacement); !written) {
        return forget(written.failure());
    }
    // The page's owner and group, which only they (or root) can give; where that is refused,
    // the page stays rather than lose its group.
    if ((page.st_uid != ::geteuid() || page.st_gid != ::getegid())
        && ::fchown(fresh.get(), page.st_uid, page.st_gid) != 0) {
        return forget(failureFromErrno(errno));
    }
    if (::fchmod(fresh.get(), page.st_mode & 07777) != 0) {
        return forget(failureFromErrno(errno));
    }
    if (unnamed) {
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fresh.get());
        if (::linkat(AT_FDCWD, self, folder.get(), temporary.constData(), AT_SYMLINK_FOLLOW) != 0) {
            return forget(failureFromErrno(errno));
        }
        named = true;
    }
    // On its way to the disk while other pages are written; the flush waits for it. Closed
    // meanwhile, so that many may wait.
    ::sync_file_range(fresh.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    fresh.reset();
    PendingReplacement pending;
    pending.m_folder = SystemHandle(folder.release());
    pending.m_path = relativePath;
    pending.m_name = name;
    pending.m_temporary = temporary;
    pending.m_fileId = quint64(page.st_ino);
    pending.m_expected = expected;
    return { std::move(pending), {} };
}

void SiteFolder::flushReplace(PendingReplacement &pending)
{
    if (pending.m_flushed) {
        return;
    }
    const posix::Descriptor file(::openat(int(pending.m_folder.get()),
        pending.m_temporary.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    pending.m_flushed
        = file.valid() && ::fsync(file.get()) == 0 ? Status() : Status(failureFromErrno(errno));
}

FileReplacement SiteFolder::finishReplace(PendingReplacement pending) const
{
    using Outcome = FileReplacement::Outcome;
    const int folder = int(pending.m_folder.get());
    const QByteArray &name = pending.m_name;
    const QByteArray &temporary = pending.m_temporary;
    const QByteArray &relativePath = pending.m_path;
    const auto forget = [&](Failure failure) {
        ::unlinkat(folder, temporary.constData(), 0);
        return FileReplacement { Outcome::Failed, failure };
    };
    flushReplace(pending);
    if (!pending.m_flushed->ok()) {
        return forget(pending.m_flushed->failure());
    }
    moment(ReplaceMoment::TemporaryWritten, relativePath);
    if (::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_EXCHANGE)
        == 0) {
        moment(ReplaceMoment::Swapped, relativePath);
        // The old content is under the temporary name now: where the page changed after it was
        // checked, it goes back.
        const posix::Descriptor old(::openat(
            folder, temporary.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat swapped;
        if (old.valid() && ::fstat(old.get(), &swapped) == 0
            && quint64(swapped.st_ino) == pending.m_fileId
            && holds(old.get(), pending.m_expected)) {
            ::unlinkat(folder, temporary.constData(), 0);
            return { Outcome::Replaced, {} };
        }
        ::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_EXCHANGE);
        ::unlinkat(folder, temporary.constData(), 0);
        return { Outcome::Changed, {} };
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return forget(failureFromErrno(errno));
    }
    // A store that cannot exchange two names: the page is looked at once more just before the
    // rename, which replaces it.
    const posix::Descriptor old(
        ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat again;
    if (!old.valid() || ::fstat(old.get(), &again) != 0 || quint64(again.st_ino) != pending.m_fileId
        || !holds(old.get(), pending.m_expected)) {
        ::unlinkat(folder, temporary.constData(), 0);
        return { Outcome::Changed, {} };
    }
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
        return forget(failureFromErrno(errno));
    }
    moment(ReplaceMoment::Swapped, relativePath);
    return { Outcome::Replaced, {} };
}

} // namespace tarvolin
