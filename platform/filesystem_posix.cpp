#include "filesystem.h"

#include "casemapping.h"
#include "nativename.h"
#include "posix.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>

namespace tarvolin {
namespace {

Failure lastFailure()
{
    return failureFromErrno(errno);
}

// The C library may lack the wrapper; the system call is there since Linux 3.15.
int renameNoReplaceAt(int dirFd, const char *from, const char *to)
{
    return int(::syscall(SYS_renameat2, dirFd, from, dirFd, to, RENAME_NOREPLACE));
}

// Stores that cannot do a step at all answer with one of these.
bool unsupported(int err)
{
    return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP || err == EPERM;
}

} // namespace

Result<QByteArray> programFolder()
{
    // The kernel's link names the executable with every symbolic link resolved.
    QByteArray target(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", target.data(), size_t(target.size()));
        if (n < 0) {
            return lastFailure();
        }
        if (n < target.size()) {
            target.truncate(n);
            break;
        }
        target.resize(target.size() * 2);
    }
    target.truncate(target.lastIndexOf(separator) + 1);
    return withTrailingSeparator(target);
}

bool fileExists(const QByteArray &path)
{
    const QByteArray name = path.mid(path.lastIndexOf(separator) + 1);
    struct stat st;
    return !name.startsWith('.') && ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool canWriteIn(const QByteArray &folder)
{
    // The effective identity, as the open that follows will use it.
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool isSystemSoftwareFolder(QByteArrayView folder)
{
    return folder == "/usr" || folder.startsWith("/usr/");
}

QByteArray userStateFolder()
{
    // Only an absolute path counts: a relative one would depend on where the program started.
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    if (state.startsWith(separator)) {
        return withTrailingSeparator(state);
    }
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith(separator)) {
        const struct passwd *user = ::getpwuid(::geteuid());
        if (!user || !user->pw_dir || user->pw_dir[0] != separator) {
            return {};
        }
        home = user->pw_dir;
    }
    return withTrailingSeparator(home) + ".local/state/";
}

QString userStateFolderInText()
{
    return QStringLiteral("~/.local/state");
}

Status createFolders(const QByteArray &folder)
{
    for (qsizetype end = folder.indexOf(separator, 1); end >= 0;
         end = folder.indexOf(separator, end + 1)) {
        if (::mkdir(folder.left(end).constData(), 0700) != 0 && errno != EEXIST) {
            return lastFailure();
        }
    }
    if (!folder.endsWith(separator) && ::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        return lastFailure();
    }
    return {};
}

namespace {

// Whether someone other than this user may change which file a name in folder denotes: the folder
// is writable by its group or by everyone, or it belongs to another user.
bool othersMayWrite(const QByteArray &folder)
{
    struct stat st;
    if (::stat(folder.isEmpty() ? "." : folder.constData(), &st) != 0) {
        return false;
    }
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_uid != ::geteuid();
}

} // namespace

void PathWatch::watch(const QByteArray &path, bool followsLinks)
{
    if (!m_fd.valid()) {
        m_fd.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!m_fd.valid()) {
            return;
        }
    }
    for (int *watch : { &m_fileWatch, &m_folderWatch }) {
        if (*watch >= 0) {
            ::inotify_rm_watch(m_fd.get(), std::exchange(*watch, -1));
        }
    }
    const qsizetype slash = path.lastIndexOf(separator);
    const QByteArray folder = slash < 0 ? QByteArray(".") : path.left(slash + 1);
    m_name = path.mid(slash + 1);
    m_fileWatch = ::inotify_add_watch(m_fd.get(), path.constData(),
        IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | (followsLinks ? 0 : IN_DONT_FOLLOW));
    m_folderWatch = ::inotify_add_watch(m_fd.get(), folder.constData(),
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF
            | IN_ONLYDIR);
}

bool PathWatch::nothingHappened()
{
    if (!m_fd.valid() || m_fileWatch < 0 || m_folderWatch < 0) {
        return false;
    }
    alignas(inotify_event) char events[4096];
    bool nothing = true;
    for (;;) {
        const ssize_t n = ::read(m_fd.get(), events, sizeof events);
        if (n <= 0) {
            return nothing && (n == 0 || errno == EAGAIN);
        }
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            const bool aboutTheFolder = event->wd == m_folderWatch
                && ((event->len > 0 && m_name == event->name)
                    || (event->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED)));
            if (event->wd == m_fileWatch || aboutTheFolder || (event->mask & IN_Q_OVERFLOW)) {
                nothing = false;
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

Result<AppendFile> AppendFile::open(const QByteArray &path, PathWatch *watch)
{
    const bool followsLinks = !othersMayWrite(path.left(path.lastIndexOf(separator) + 1));
    // Read too, to see whether the file ends with a line end. O_NONBLOCK: a FIFO does not wait
    // for a peer.
    const int fd = ::open(path.constData(),
        O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK
            | (followsLinks ? 0 : O_NOFOLLOW),
        0644);
    if (fd < 0) {
        // A device without its driver is no medium that went missing.
        return errno == ENXIO ? Failure { FailureKind::Other, ENXIO } : lastFailure();
    }
    AppendFile file(fd, followsLinks);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        return lastFailure();
    }
    if (!S_ISREG(st.st_mode)) {
        return Failure { FailureKind::Other, 0 };
    }
    file.m_device = st.st_dev;
    file.m_inode = st.st_ino;
    if (watch) {
        watch->watch(path, followsLinks);
        file.m_watch = watch;
    }
    return file;
}

AppendFile::AppendFile(SystemHandle file, bool followsLinks)
    : m_fd(std::move(file))
    , m_followsLinks(followsLinks)
{ }

bool AppendFile::isStillAt(const QByteArray &path)
{
    if (m_watch && m_watch->nothingHappened() && m_seenAtPath) {
        return true;
    }
    struct stat st;
    m_seenAtPath
        = ::fstatat(AT_FDCWD, path.constData(), &st, m_followsLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0
        && st.st_dev == m_device && st.st_ino == m_inode;
    return m_seenAtPath;
}

Result<QByteArray> AppendFile::lastBytes(qsizetype count) const
{
    struct stat st;
    if (::fstat(m_fd.get(), &st) != 0) {
        return lastFailure();
    }
    const qint64 start = std::max<qint64>(0, st.st_size - count);
    QByteArray bytes(qsizetype(st.st_size - start), Qt::Uninitialized);
    const ssize_t n = ::pread(m_fd.get(), bytes.data(), size_t(bytes.size()), off_t(start));
    if (n < 0) {
        return lastFailure();
    }
    bytes.truncate(n);
    return bytes;
}

Status AppendFile::append(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd.get(), p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const Failure failure = lastFailure();
            const qsizetype written = bytes.size() - left;
            // Part of a row, without its line end, would glue the next row onto it. Each write
            // went to the end, so the file ends where the last one left off.
            const off_t end = written > 0 ? ::lseek(m_fd.get(), 0, SEEK_CUR) : -1;
            if (end >= written) {
                [[maybe_unused]] const int cut = ::ftruncate(m_fd.get(), end - written);
            }
            return failure;
        }
        p += n;
        left -= n;
    }
    return {};
}

Status AppendFile::close()
{
    if (::close(m_fd.release()) != 0 && errno != EINTR) {
        return lastFailure();
    }
    return {};
}

Result<Folder> Folder::open(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return lastFailure();
    }
    return Folder(fd);
}

Status Folder::readEntries()
{
    if (m_entriesRead) {
        return {};
    }
    const Result<posix::Directory> dir = posix::openDirectoryAt(m_fd.get());
    const Status status = dir ? posix::forEachEntry(dir->get(),
                              [this](const dirent &entry) { m_entries.insert(entry.d_name); })
                              : Status(dir.failure());
    if (!status) {
        m_entries.clear();
        return status;
    }
    m_entriesRead = true;
    return {};
}

Status Folder::rename(const QByteArray &oldName, const QByteArray &newName)
{
    if (oldName == newName) {
        return {};
    }
    if (!isPlainName(oldName) || !isPlainName(newName)) {
        return Failure { FailureKind::Other, EINVAL };
    }
    if (m_entriesRead && m_entries.contains(newName)) {
        return Failure { FailureKind::AlreadyExists, EEXIST };
    }
    // Folding both names costs more than the rename's own work: only where the answer counts.
    if (m_ignoresCase && equalIgnoringCase(oldName, newName)
        && !m_entries.otherSpelling(newName, oldName)) {
        // Known to find the file itself under the new spelling.
        return renameThroughTemporary(oldName, newName);
    }
    Status status = renameNoReplace(oldName, newName, true);
    if (!status && status.failure().kind == FailureKind::AlreadyExists
        && equalIgnoringCase(oldName, newName)) {
        // Either another file has the new name, or the store ignores letter case and the new
        // spelling found the file itself. Only the folder's own entries tell which; inode numbers
        // do not, since FUSE volumes give every spelling a number of its own.
        if (const Status read = readEntries(); !read) {
            return read;
        }
        if (!m_entries.contains(newName) && !m_entries.otherSpelling(newName, oldName)) {
            m_ignoresCase = true;
            return renameThroughTemporary(oldName, newName);
        }
    }
    if (status && m_entriesRead) {
        m_entries.rename(oldName, newName);
    }
    return status;
}

Status Folder::renameNoReplace(const QByteArray &from, const QByteArray &to, bool reserve)
{
    if (m_canRenameNoReplace) {
        if (renameNoReplaceAt(m_fd.get(), from.constData(), to.constData()) == 0) {
            return {};
        }
        const int err = errno;
        if (!unsupported(err) || err == EPERM) {
            return failureFromErrno(err);
        }
        m_canRenameNoReplace = false;
        // The kernel refuses a taken name itself before it hands the flag to the store, so a
        // store that does not know the flag answers EINVAL only for a free name.
        m_kernelChecksNoReplace = err == EINVAL;
    }
    // A hard link never replaces either, and is atomic too.
    if (m_canLink) {
        if (::linkat(m_fd.get(), from.constData(), m_fd.get(), to.constData(), 0) == 0) {
            if (::unlinkat(m_fd.get(), from.constData(), 0) == 0) {
                return {};
            }
            const Failure failure = lastFailure();
            ::unlinkat(m_fd.get(), to.constData(), 0);
            return failure;
        }
        if (!unsupported(errno)) {
            return lastFailure();
        }
        m_canLink = false;
    }
    return checkedRename(from, to, reserve);
}

Status Folder::checkedRename(const QByteArray &from, const QByteArray &to, bool reserve)
{
    // The last resort. An empty file created exclusively under the new name keeps every other
    // program from saving there; the rename then replaces only that placeholder. Creating looks
    // the name up afresh, where a plain lookup may answer from a cache that still knows a
    // spelling the file had a moment ago.
    if (reserve) {
        // mknod makes the file without opening it: one request to a FUSE store instead of three.
        if (::mknodat(m_fd.get(), to.constData(), S_IFREG | 0600, 0) == 0) {
            if (::renameat(m_fd.get(), from.constData(), m_fd.get(), to.constData()) != 0) {
                const Failure failure = lastFailure();
                ::unlinkat(m_fd.get(), to.constData(), 0);
                return failure;
            }
            return {};
        }
        if (errno != ENOSPC && errno != EDQUOT && !unsupported(errno)) {
            return lastFailure();
        }
    }
    // A look at the name, with nothing but the rename after it: for a name no other program
    // saves under, on a store that makes no placeholder, and on a full volume, which may have no
    // room for one and still rename.
    if (m_kernelChecksNoReplace) {
        // The kernel, too, asks the store afresh for RENAME_NOREPLACE before the store refuses
        // the flag.
        if (renameNoReplaceAt(m_fd.get(), from.constData(), to.constData()) == 0) {
            return {};
        }
        if (errno != EINVAL) {
            return lastFailure();
        }
    } else {
        struct stat st;
        if (::fstatat(m_fd.get(), to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            return Failure { FailureKind::AlreadyExists, EEXIST };
        }
        if (errno != ENOENT) {
            return lastFailure();
        }
    }
    if (::renameat(m_fd.get(), from.constData(), m_fd.get(), to.constData()) != 0) {
        return lastFailure();
    }
    return {};
}

Result<QByteArray> Folder::finishInterrupted(const QByteArray &interrupted)
{
    const QByteArray target = nameAfterInterruption(interrupted);
    if (!isPlainName(interrupted) || !isPlainName(target)) {
        return Failure { FailureKind::Other, EINVAL };
    }
    Status status = renameNoReplace(interrupted, target, false);
    QByteArray now = target;
    if (!status && status.failure().kind == FailureKind::AlreadyExists) {
        now = interrupted.mid(1);
        status = renameNoReplace(interrupted, now, false);
    }
    if (!status) {
        return status.failure();
    }
    if (m_entriesRead) {
        m_entries.rename(interrupted, now);
    }
    return now;
}

Status Folder::renameThroughTemporary(const QByteArray &oldName, const QByteArray &newName)
{
    const QByteArray temporary = interruptedName(newName);
    if (const Status first = renameNoReplace(oldName, temporary, false); !first) {
        return first;
    }
    const Status status = renameNoReplace(temporary, newName, false);
    if (status) {
        m_entries.rename(oldName, newName);
        return status;
    }
    // Back under the old name; where another file has taken that spelling too, the file stays
    // under a name that is finished at the next listing.
    if (renameNoReplace(temporary, oldName, false)) {
        return status;
    }
    m_entries.rename(oldName, temporary);
    return status;
}

Result<QByteArray> readWholeFile(const QByteArray &path)
{
    return posix::readWholeFile(path);
}

} // namespace tarvolin
