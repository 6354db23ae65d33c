/*
 * Wraps descriptors, directory streams and the mount table so that each resource has one owner and
 * a failed open or read comes back as a failure made from errno. A descriptor passes from
 * Descriptor to Directory once a stream is built on it, and Directory then closes both. The mount
 * table is read to its end, cut into lines and fields, and only then unescaped.
 */
#include "posix.h"

#include <QList>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>

namespace tarvolin::posix {

void Descriptor::reset(int fd)
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

void DirectoryCloser::operator()(DIR *dir) const
{
    ::closedir(dir);
}

Result<Directory> openDirectory(const QByteArray &folder)
{
    Directory dir(::opendir(folder.constData()));
    if (!dir) {
        return failureFromErrno(errno);
    }
    return dir;
}

Result<Directory> openDirectoryAt(int dirFd)
{
    // A stream of its own: closedir closes the descriptor it reads.
    Descriptor listFd(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    if (!listFd.valid()) {
        return failureFromErrno(errno);
    }
    Directory dir(::fdopendir(listFd.get()));
    if (!dir) {
        return failureFromErrno(errno);
    }
    // The stream owns the descriptor from here on; without the release both owners would close it.
    // Where fdopendir fails, listFd still owns the duplicate and closes it.
    listFd.release();
    // The duplicate shares its position with dirFd, which an earlier reading may have moved.
    ::rewinddir(dir.get());
    return dir;
}

std::optional<MountIdentity> mountIdentityOf(int dirFd, const char *name)
{
    struct statx st;
    // With an empty name, AT_EMPTY_PATH makes statx describe dirFd itself instead of failing.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_MNT_ID, &st) != 0) {
        return std::nullopt;
    }
    MountIdentity identity;
    identity.device = ::makedev(st.stx_dev_major, st.stx_dev_minor);
    // The kernel sets this bit only where it filled in the mount id; otherwise mount stays empty.
    if (st.stx_mask & STATX_MNT_ID) {
        identity.mount = st.stx_mnt_id;
    }
    return identity;
}

void allowManyDescriptors()
{
    // The static's initializer runs once, even with several threads calling; later calls change
    // nothing.
    static const bool raised = [] {
        struct rlimit limit;
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) {
            return false;
        }
        limit.rlim_cur = limit.rlim_max;
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }();
    static_cast<void>(raised);
}

Result<std::vector<QByteArray>> sortedEntryNames(const QByteArray &folder)
{
    const Result<Directory> dir = openDirectory(folder);
    if (!dir) {
        return dir.failure();
    }
    std::vector<QByteArray> names;
    const Status read
        = forEachEntry(dir->get(), [&](const dirent &entry) { names.emplace_back(entry.d_name); });
    // A reading that breaks off gives the failure, not the names gathered so far.
    if (!read) {
        return read.failure();
    }
    std::sort(names.begin(), names.end());
    return names;
}

Result<QByteArray> readWholeFile(const QByteArray &path)
{
    const Descriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        return failureFromErrno(errno);
    }
    return readToEnd(file.get());
}

Result<QByteArray> readToEnd(int fd)
{
    QByteArray data;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failureFromErrno(errno);
        }
        // Only a read of 0 bytes marks the end: a short read may come earlier, and files under
        // /proc report no useful size.
        if (n == 0) {
            return data;
        }
        data.append(buffer, n);
    }
}

QByteArray unescapeOctal(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype k) { return field[k] >= '0' && field[k] <= '7'; };
        // An escape cut short by the end, or with a digit above 7, is copied as it stands. "\134"
        // gives 64 + 24 + 4 = 92, the backslash.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(i + 1) && isOctal(i + 2)
            && isOctal(i + 3)) {
            out.append(
                char((field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return out;
}

std::vector<MountEntry> parseMountInfo(QByteArrayView text)
{
    std::vector<MountEntry> entries;
    for (const QByteArray &line : text.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // id, parent, device, root, mount point, options, optional fields, "-", type, source, ...
        const auto dash = std::find(fields.begin() + std::min<qsizetype>(6, fields.size()),
            fields.end(), QByteArrayView("-"));
        // The search for the dash starts at field 6, so a mount point named "-" is not taken for
        // it. The empty piece after the last line feed is dropped here too.
        if (fields.size() < 6 || dash == fields.end() || dash + 1 == fields.end()) {
            continue;
        }
        // Unescaping comes after the split, or a blank in a mount point would shift the fields
        // behind it.
        entries.push_back({ fields[2], unescapeOctal(fields[4]), *(dash + 1) });
    }
    return entries;
}

Result<std::vector<MountEntry>> readMountInfo()
{
    const Result<QByteArray> text = readWholeFile("/proc/self/mountinfo");
    if (!text) {
        return text.failure();
    }
    return parseMountInfo(*text);
}

} // namespace tarvolin::posix
