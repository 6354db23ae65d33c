#include "sitefolder.h"

#include "posix.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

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
    for (;;) {
        const long fd = ::syscall(SYS_openat2, dirFd, path.constData(), &how, sizeof how);
        if (fd >= 0 || errno != EINTR) {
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
            return { Outcome::LeavesTheFolder, {}, 0, {} };
        case ENXIO: // a socket
            return { Outcome::NotAFile, {}, 0, {} };
        default:
            return { Outcome::Failed, {}, 0, failureFromErrno(errno) };
        }
    }
    struct stat st;
    if (::fstat(file.get(), &st) != 0) {
        return { Outcome::Failed, {}, 0, failureFromErrno(errno) };
    }
    if (!S_ISREG(st.st_mode)) {
        return { Outcome::NotAFile, {}, 0, {} };
    }
    return readAll(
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
}

} // namespace tarvolin
