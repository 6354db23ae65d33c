#include "filesystem.h"

#include "casemapping.h"
#include "journal.h"
#include "nativename.h"
#include "posix.h"
#include "unfinishedrecord.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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

bool ownersKnownIn(const QByteArray &)
{
    return true;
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

QString userStateFolderVariable()
{
    return QStringLiteral("$XDG_STATE_HOME");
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
    // Before the watches begin, so that no change comes unsignalled; the first look asks the
    // system.
    m_thread = std::this_thread::get_id();
    m_signalsAtLook.reset();
    const qsizetype slash = path.lastIndexOf(separator);
    const QByteArray folder = slash < 0 ? QByteArray(".") : path.left(slash + 1);
    // The name's folder tells of the name deleted, moved, replaced or made anew; the folder above
    // it, of the folder moved or removed.
    m_folder = posix::watchFolderChanges(AT_FDCWD, folder.constData());
    m_above
        = m_folder.valid() ? posix::watchFolderChanges(int(m_folder.get()), "..") : SystemHandle();
    // A link that is followed may lead into another folder, where its file may be moved or
    // replaced too.
    m_target = {};
    bool targetWatched = true;
    struct stat st;
    if (followsLinks && ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> real(
            ::realpath(path.constData(), nullptr), &std::free);
        if (real) {
            const QByteArray target(real.get());
            m_target = posix::watchFolderChanges(
                AT_FDCWD, target.left(target.lastIndexOf(separator) + 1).constData());
        }
        targetWatched = m_target.valid();
    }
    m_watching = m_folder.valid() && m_above.valid() && targetWatched;
}

bool PathWatch::nothingHappened()
{
    if (!m_watching || m_thread != std::this_thread::get_id()) {
        return false;
    }
    // Taken before the caller looks at the path: a signal during that look makes the next call
    // look again.
    const unsigned signals = posix::folderChangeSignals();
    const bool nothing = m_signalsAtLook == signals;
    m_signalsAtLook = signals;
    return nothing;
}

namespace {

// Opens path by the rules for the log, whichever side opens it: never waiting (a FIFO has no
// peer to wait for), a regular file only, and where others may write the folder, no symbolic
// link and only a file of this user's that no one else may write. create: the mode of a file
// made where none is, else none is made. Gives the descriptor, whether the file was made, and
// what the system reports of it.
struct CheckedOpen
{
    posix::Descriptor fd;
    bool created = false;
    struct stat st;
};
Result<CheckedOpen> openByTheLogsRules(
    const QByteArray &path, int flags, bool followsLinks, std::optional<mode_t> create)
{
    flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followsLinks ? 0 : O_NOFOLLOW);
    CheckedOpen opened;
    // Made exclusively first, so that the file knows whether it is its own to remove.
    if (create) {
        opened.fd.reset(::open(path.constData(), flags | O_CREAT | O_EXCL, *create));
        opened.created = opened.fd.valid();
    }
    // Where something is there already; a link to no file yet gets its file.
    if (!opened.fd.valid() && (!create || errno == EEXIST)) {
        opened.fd.reset(
            ::open(path.constData(), flags | (create ? O_CREAT : 0), create.value_or(0)));
    }
    if (!opened.fd.valid()) {
        // A device without its driver is no medium that went missing; a link refused is
        // refused as another user's file is.
        return errno == ENXIO                 ? Failure { FailureKind::Other, ENXIO }
            : errno == ELOOP && !followsLinks ? Failure { .kind = FailureKind::Other,
                  .systemError = EPERM,
                  .refusal = FailureReason::Untrusted }
                                              : lastFailure();
    }
    if (::fstat(opened.fd.get(), &opened.st) != 0) {
        return lastFailure();
    }
    if (!S_ISREG(opened.st.st_mode)) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::NotAFile };
    }
    // Another user's file there could have been put in place to receive this user's rows, or
    // to make the restore act on rows the user never wrote.
    if (!followsLinks
        && (opened.st.st_uid != ::geteuid() || (opened.st.st_mode & (S_IWGRP | S_IWOTH)))) {
        return Failure {
            .kind = FailureKind::Other, .systemError = EPERM, .refusal = FailureReason::Untrusted
        };
    }
    return opened;
}

} // namespace

Result<AppendFile> AppendFile::open(const QByteArray &path, PathWatch *watch)
{
    const bool followsLinks = !othersMayWrite(path.left(path.lastIndexOf(separator) + 1));
    // Read too, to see whether the file ends with a line end. Where others may write the
    // folder, only its owner may read what it tells of the user's files.
    Result<CheckedOpen> opened = openByTheLogsRules(
        path, O_RDWR | O_APPEND, followsLinks, mode_t(followsLinks ? 0644 : 0600));
    if (!opened) {
        return opened.failure();
    }
    AppendFile file(opened->fd.release(), followsLinks);
    file.m_path = path;
    file.m_created = opened->created;
    const struct stat &st = opened->st;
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
    m_lastSize = -1;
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
    m_lastSize = bytes.size();
    return {};
}

Status AppendFile::takeBackLast()
{
    const qint64 size = std::exchange(m_lastSize, -1);
    // Each append leaves the descriptor's offset where its bytes end; other writers' appends
    // do not move it.
    const qint64 end = size < 0 ? -1 : qint64(::lseek(m_fd.get(), 0, SEEK_CUR));
    struct stat st;
    if (end < size || ::fstat(m_fd.get(), &st) != 0 || st.st_size != end) {
        return Failure { FailureKind::Other, 0 };
    }
    if (::ftruncate(m_fd.get(), off_t(end - size)) != 0) {
        return lastFailure();
    }
    // Nothing left of a file this object made: it goes, as if it had never been made.
    if (m_created && end == size && isStillAt(m_path) && ::unlink(m_path.constData()) != 0) {
        return lastFailure();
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

namespace {

// A folder as the record names it: every symbolic link resolved, so that a run through one path
// and a listing through another find the same lines.
QByteArray recordedForm(const QByteArray &folder)
{
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(folder.constData(), nullptr), &std::free);
    return withTrailingSeparator(real ? QByteArray(real.get()) : folder);
}

bool isEmptyFolder(int dirFd, const QByteArray &name)
{
    posix::Descriptor folder(::openat(
        dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!folder.valid()) {
        return false;
    }
    Result<posix::Directory> entries = posix::openDirectoryAt(folder.get());
    if (!entries) {
        return false;
    }
    while (const dirent *entry = ::readdir(entries->get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            return false;
        }
    }
    return true;
}

// An empty file, or the empty folder a folder's rename reserves its name with.
bool isEmptyPlaceholder(int dirFd, const QByteArray &name, bool *isFolder = nullptr)
{
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (isFolder) {
        *isFolder = S_ISDIR(st.st_mode);
    }
    return (S_ISREG(st.st_mode) && st.st_size == 0)
        || (S_ISDIR(st.st_mode) && isEmptyFolder(dirFd, name));
}

bool entryExists(int dirFd, const QByteArray &name)
{
    struct stat st;
    return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// What a look at a name found.
enum class Seen { There, Absent, Unknown };

// Looks at name as the store has it now: after a rename or removal the store reported as failed,
// the kernel still answers from what it knew before, while a FUSE store may have done it all the
// same.
Seen lookAfresh(int dirFd, const QByteArray &name, struct statx *st)
{
    if (::statx(dirFd, name.constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
            STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME, st)
        == 0) {
        return Seen::There;
    }
    return errno == ENOENT ? Seen::Absent : Seen::Unknown;
}

// Whether a recorded entry still stands on the disk as the program left it.
bool stillLeftOver(int dirFd, const RecordEntry &entry)
{
    if (entry.kind == 'I') {
        return entryExists(dirFd, entry.name);
    }
    // The file still under its name before: the rename over the placeholder never came.
    return entryExists(dirFd, entry.source) && isEmptyPlaceholder(dirFd, entry.name);
}

} // namespace

// Opens the record in the program's state folder, made for this user alone where flags ask to
// create it: only a regular file of this user's that no one else may write (a link, a FIFO, a
// folder or another user's file at its place could make the program write its entries elsewhere,
// or act on entries the user never wrote).
Result<posix::Descriptor> openRecord(int flags)
{
    const Result<SystemHandle> folder = openProgramStateFolder(flags & O_CREAT);
    if (!folder) {
        return folder.failure();
    }
    posix::Descriptor record(::openat(int(folder->get()), recordFileName,
        flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!record.valid()) {
        return failureFromErrno(errno == ELOOP ? EPERM : errno);
    }
    struct stat st;
    if (::fstat(record.get(), &st) != 0) {
        return failureFromErrno(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::NotAFile };
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        return Failure { FailureKind::Other, EPERM };
    }
    return record;
}

// The record of unfinished steps. Locked for each step, so that another instance of the program
// neither overwrites the entry nor tidies it away while the step is under way; a killed
// program's lock goes with it.
class UnfinishedRecord
{
public:
    // Adds entry before the step it is about; returns where to cut the record back to, or a
    // failure at FailureSite::Record where the entry could not be written: then the step must
    // not be taken.
    Result<qint64> add(const RecordEntry &entry)
    {
        if (const Status locked = lock(); !locked) {
            return recordFailure(locked.failure());
        }
        const off_t end = ::lseek(m_fd.get(), 0, SEEK_END);
        const QByteArray line = entry.line();
        const ssize_t written
            = end < 0 ? -1 : ::write(m_fd.get(), line.constData(), size_t(line.size()));
        if (written != line.size()) {
            const int err = written < 0 ? errno : ENOSPC;
            // Part of a line would glue the next entry onto it.
            if (end >= 0) {
                [[maybe_unused]] const int cut = ::ftruncate(m_fd.get(), end);
            }
            unlock();
            return recordFailure(failureFromErrno(err));
        }
        return qint64(end);
    }
    // After the step: the entry and everything after it go.
    void cutBack(qint64 mark)
    {
        [[maybe_unused]] const int cut = ::ftruncate(m_fd.get(), off_t(mark));
        unlock();
    }
    // After a step that left its entry standing, for the next listing to finish.
    void keep(qint64) { unlock(); }

    Status lock()
    {
        if (!m_fd.valid()) {
            if (const Status opened = open(); !opened) {
                return opened;
            }
        }
        if (m_depth++ == 0) {
            while (::flock(m_fd.get(), LOCK_EX) != 0) {
                if (errno != EINTR) {
                    --m_depth;
                    return failureFromErrno(errno);
                }
            }
        }
        return {};
    }
    void unlock()
    {
        if (--m_depth == 0) {
            ::flock(m_fd.get(), LOCK_UN);
        }
    }
    // Gives the record's descriptor up while no step holds it: where many folders are open at
    // once, as an undo of a deep tree has them, each one's own would add up.
    void release()
    {
        if (m_depth == 0) {
            m_fd.reset();
        }
    }
    // Only while locked.
    std::vector<RecordEntry> entries() const
    {
        QByteArray text;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(m_fd.get(), buffer, sizeof buffer, at);
            if (n <= 0) {
                break;
            }
            text.append(buffer, n);
            at += n;
        }
        return parseRecord(text);
    }
    // Only while locked: the record holds entries and nothing else.
    void replace(const std::vector<RecordEntry> &entries)
    {
        QByteArray text;
        for (const RecordEntry &entry : entries) {
            text += entry.line();
        }
        if (::ftruncate(m_fd.get(), 0) == 0) {
            [[maybe_unused]] const ssize_t n
                = ::pwrite(m_fd.get(), text.constData(), size_t(text.size()), 0);
        }
    }

private:
    static Failure recordFailure(Failure failure)
    {
        if (failure.site != FailureSite::StateFolder) {
            failure.site = FailureSite::Record;
        }
        return failure;
    }

    Status open()
    {
        if (!m_openFailure) {
            Result<posix::Descriptor> record = openRecord(O_RDWR | O_CREAT);
            if (record) {
                m_fd = std::move(record).value();
                return {};
            }
            m_openFailure = record.failure();
        }
        return *m_openFailure;
    }

    posix::Descriptor m_fd;
    std::optional<Failure> m_openFailure;
    int m_depth = 0;
};

namespace {

// The left-overs of the folder dirFd is open on, which the record names path.
LeftOvers leftOversAt(int dirFd, const QByteArray &path)
{
    LeftOvers found;
    const Result<posix::Descriptor> record = openRecord(O_RDONLY);
    if (!record) {
        return found;
    }
    const Result<QByteArray> text = posix::readToEnd(record->get());
    if (!text) {
        return found;
    }
    for (const RecordEntry &entry : parseRecord(*text)) {
        if (entry.folder == path && stillLeftOver(dirFd, entry)) {
            (entry.kind == 'I' ? found.interrupted : found.placeholders).push_back(entry.name);
        }
    }
    // A placeholder under the interrupted name: the first step never came.
    std::erase_if(found.interrupted, [&](const QByteArray &name) {
        return std::find(found.placeholders.begin(), found.placeholders.end(), name)
            != found.placeholders.end();
    });
    return found;
}

} // namespace

LeftOvers leftOversIn(const QByteArray &folder)
{
    const posix::Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.valid() ? leftOversAt(dir.get(), recordedForm(folder)) : LeftOvers();
}

LeftOvers Folder::leftOvers() const
{
    return leftOversAt(m_fd.get(), m_path);
}

Result<Folder> Folder::open(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Failure { failureKindFromErrno(errno), errno, FailureSite::Path };
    }
    return Folder(fd, recordedForm(path));
}

Result<Folder> Folder::openWithoutLinks(const QByteArray &path, const Folder *inside)
{
    if (!path.startsWith(separator) || !path.endsWith(separator)) {
        return Failure { FailureKind::Other, EINVAL, FailureSite::Path };
    }
    posix::allowManyDescriptors();
    qsizetype from = 1;
    posix::Descriptor fd;
    if (inside && path.startsWith(inside->m_path)) {
        from = inside->m_path.size();
        fd.reset(::fcntl(inside->m_fd.get(), F_DUPFD_CLOEXEC, 0));
    } else {
        fd.reset(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!fd.valid()) {
        return lastFailure();
    }
    for (qsizetype end = path.indexOf(separator, from); end >= 0;
         from = end + 1, end = path.indexOf(separator, from)) {
        const QByteArray name = path.sliced(from, end - from);
        posix::Descriptor next(::openat(fd.get(), name.constData(),
            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (!next.valid()) {
            // A link where a folder was is told apart from a file there.
            struct stat st;
            const int err = errno == ENOTDIR
                    && ::fstatat(fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISLNK(st.st_mode)
                ? ELOOP
                : errno;
            return Failure { failureKindFromErrno(err), err, FailureSite::Path,
                err == ELOOP ? FailureReason::LeadsThroughALink : FailureReason::Unknown };
        }
        fd = std::move(next);
    }
    return Folder(fd.release(), path);
}

Result<std::vector<QByteArray>> Folder::entryNames() const
{
    const Result<posix::Directory> dir = posix::openDirectoryAt(m_fd.get());
    if (!dir) {
        return dir.failure();
    }
    std::vector<QByteArray> names;
    const Status read = posix::forEachEntry(
        dir->get(), [&](const dirent &entry) { names.emplace_back(entry.d_name); });
    if (!read) {
        return read.failure();
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Folder::isFileOrFolder(const QByteArray &name) const
{
    struct stat st;
    return ::fstatat(m_fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

std::optional<FileIdentity> Folder::identityOf(const QByteArray &name)
{
    if (!m_numbersRead) {
        m_numbersRead = true;
        struct stat self;
        if (posix::keepsNumbers(m_fd.get()) && ::fstat(m_fd.get(), &self) == 0) {
            m_device = self.st_dev;
            // The listing the run was given read them, unless anything changed since; else one
            // reading of the folder's entries costs less than a look at each file renamed.
            if (std::optional<EntryNumbers> listed = posix::takeListedNumbers(m_fd.get())) {
                m_numbers = std::move(*listed);
            } else if (const Result<posix::Directory> dir = posix::openDirectoryAt(m_fd.get())) {
                const Status read = posix::forEachEntry(dir->get(), [&](const dirent &entry) {
                    m_numbers.add(QByteArrayView(entry.d_name), quint64(entry.d_ino));
                });
                if (!read) {
                    m_numbers.clear();
                }
            }
        }
    }
    const std::optional<quint64> found = m_numbers.find(name);
    if (!found) {
        return std::nullopt;
    }
    return FileIdentity { m_device, *found };
}

Result<Folder> Folder::open(SystemHandle::Value handle, QByteArray path)
{
    const int fd = ::fcntl(int(handle), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return lastFailure();
    }
    return Folder(fd, std::move(path));
}

Folder::Folder(SystemHandle folder, QByteArray path)
    : m_fd(std::move(folder))
    , m_path(std::move(path))
    , m_record(std::make_unique<UnfinishedRecord>())
{ }

Folder::~Folder() = default;
Folder::Folder(Folder &&other) noexcept = default;
Folder &Folder::operator=(Folder &&other) noexcept = default;

Folder::Tidied Folder::tidyLeftOvers()
{
    Tidied tidied;
    if (!m_record->lock()) {
        return tidied;
    }
    // Placeholders first: the interrupted file may be kept from its name by its own, and an
    // interrupted name may be held by a placeholder alone.
    std::vector<RecordEntry> kept;
    std::vector<RecordEntry> ours;
    for (RecordEntry &entry : m_record->entries()) {
        (entry.folder == m_path ? ours : kept).push_back(std::move(entry));
    }
    for (RecordEntry &entry : ours) {
        bool isFolder = false;
        if (entry.kind == 'R' && entryExists(m_fd.get(), entry.source)
            && isEmptyPlaceholder(m_fd.get(), entry.name, &isFolder)) {
            if (::unlinkat(m_fd.get(), entry.name.constData(), isFolder ? AT_REMOVEDIR : 0) == 0) {
                tidied.removed.push_back(entry.name);
                if (m_entriesRead) {
                    m_entries.erase(entry.name);
                }
            } else {
                kept.push_back(std::move(entry));
            }
        }
    }
    std::vector<QByteArray> interrupted;
    for (RecordEntry &entry : ours) {
        if (entry.kind == 'I' && stillLeftOver(m_fd.get(), entry)) {
            interrupted.push_back(entry.name);
            kept.push_back(std::move(entry));
        }
    }
    // Where the record names nothing in this folder it stays as it is: a tree run asks it in
    // every folder.
    if (!ours.empty()) {
        m_record->replace(kept);
    }
    m_record->unlock();
    if (interrupted.empty()) {
        m_record->release();
        return tidied;
    }
    std::vector<QByteArray> done;
    for (const QByteArray &name : interrupted) {
        if (Result<QByteArray> now = finishInterrupted(name)) {
            tidied.finished.emplace_back(name, std::move(now).value());
            done.push_back(name);
        }
    }
    if (!done.empty() && m_record->lock()) {
        std::vector<RecordEntry> left = m_record->entries();
        std::erase_if(left, [&](const RecordEntry &entry) {
            return entry.kind == 'I' && entry.folder == m_path
                && std::find(done.begin(), done.end(), entry.name) != done.end();
        });
        m_record->replace(left);
        m_record->unlock();
    }
    m_record->release();
    return tidied;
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

Status Folder::renameUnjournaled(
    const QByteArray &oldName, const QByteArray &newName, QByteArray *nowNamed)
{
    // Folding both names costs more than the rename's own work: only where the answer counts.
    if (m_store.ignoresCase.value_or(false) && equalIgnoringCase(oldName, newName)
        && !m_entries.otherSpelling(newName, oldName)) {
        // Known to find the file itself under the new spelling.
        return renameThroughTemporary(oldName, newName, nowNamed);
    }
    Status status = renameNoReplace(oldName, newName);
    if (!status && status.failure().kind == FailureKind::AlreadyExists
        && equalIgnoringCase(oldName, newName)) {
        // Either another file has the new name, or the store ignores letter case and the new
        // spelling found the file itself. Only the folder's own entries tell which; inode numbers
        // do not, since FUSE volumes give every spelling a number of its own.
        if (const Status read = readEntries(); !read) {
            return read;
        }
        if (!m_entries.contains(newName) && !m_entries.otherSpelling(newName, oldName)) {
            m_store.ignoresCase = true;
            return renameThroughTemporary(oldName, newName, nowNamed);
        }
    }
    if (status && m_entriesRead) {
        m_entries.rename(oldName, newName);
    }
    return status;
}

Status Folder::renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (m_store.renamesNoReplace.value_or(true)) {
        if (renameNoReplaceAt(m_fd.get(), from.constData(), to.constData()) == 0) {
            m_store.renamesNoReplace = true;
            return {};
        }
        const int err = errno;
        if (!unsupported(err) || err == EPERM) {
            return failureFromErrno(err);
        }
        m_store.renamesNoReplace = false;
        // The kernel refuses a taken name itself before it hands the flag to the store, so a
        // store that does not know the flag answers EINVAL only for a free name.
        m_store.kernelChecksNoReplace = err == EINVAL;
    }
    // A hard link never replaces either, and is atomic too.
    if (m_store.links.value_or(true)) {
        if (::linkat(m_fd.get(), from.constData(), m_fd.get(), to.constData(), 0) == 0) {
            m_store.links = true;
            if (::unlinkat(m_fd.get(), from.constData(), 0) == 0) {
                return {};
            }
            const Failure failure = lastFailure();
            // The new name goes again only while the old one still holds the file and the new
            // one is still the link to it; where the old one went all the same, the file has its
            // new name.
            struct statx source;
            struct statx target;
            switch (lookAfresh(m_fd.get(), from, &source)) {
            case Seen::There:
                if (lookAfresh(m_fd.get(), to, &target) == Seen::There
                    && target.stx_ino == source.stx_ino) {
                    ::unlinkat(m_fd.get(), to.constData(), 0);
                }
                break;
            case Seen::Absent:
                return {};
            case Seen::Unknown:
                break;
            }
            return failure;
        }
        if (!unsupported(errno)) {
            return lastFailure();
        }
        m_store.links = false;
    }
    return checkedRename(from, to);
}

Status Folder::checkedRename(const QByteArray &from, const QByteArray &to)
{
    // The last resort. An empty file created exclusively under the new name keeps every other
    // program from saving there; the rename then replaces only that placeholder. Creating looks
    // the name up afresh, where a plain lookup may answer from a cache that still knows a
    // spelling the file had a moment ago. The record, written first, lets the next listing
    // remove a placeholder that a kill left without its rename.
    if (m_store.placeholders == false) {
        return renameAfterLook(from, to);
    }
    const Result<qint64> recorded = m_record->add({ 'R', m_path, to, from });
    if (!recorded) {
        return recorded.failure();
    }
    const qint64 mark = *recorded;
    // mknod makes the file without opening it: one request to a FUSE store instead of three.
    // A folder can take the place of an empty folder only, so its placeholder is one.
    int err = 0;
    for (const bool asFolder : { false, true }) {
        if ((asFolder ? ::mkdirat(m_fd.get(), to.constData(), 0700)
                      : ::mknodat(m_fd.get(), to.constData(), S_IFREG | 0600, 0))
            != 0) {
            err = errno;
            // Not EINVAL, which a store also answers to a name it refuses.
            if (!asFolder && err != EINVAL && unsupported(err)) {
                m_store.placeholders = false;
            }
            break;
        }
        if (!asFolder) {
            m_store.placeholders = true;
        }
        // Which entry is the placeholder, to tell it from the file once a rename failed.
        struct stat made;
        const bool madeKnown
            = ::fstatat(m_fd.get(), to.constData(), &made, AT_SYMLINK_NOFOLLOW) == 0;
        reachMoment(RenameMoment::PlaceholderMade, to);
        if (::renameat(m_fd.get(), from.constData(), m_fd.get(), to.constData()) == 0) {
            m_record->cutBack(mark);
            return {};
        }
        const Failure failure = lastFailure();
        // A store may report a failure after it renamed, and a FUSE store may give the file that
        // took the placeholder's place the placeholder's number: the placeholder goes only where
        // the new name still holds it as it was made (number, time, empty) and the file to be
        // renamed is still under its old name, or the store found no file to rename. Where the
        // old name went otherwise, what the new name holds is taken for the file, even where it
        // looks like the placeholder: an empty file of the same moment would look the same.
        struct statx source;
        struct statx target;
        const Seen old = lookAfresh(m_fd.get(), from, &source);
        const Seen now = lookAfresh(m_fd.get(), to, &target);
        const bool placeholder = madeKnown && now == Seen::There && target.stx_ino == made.st_ino
            && target.stx_mtime.tv_sec == made.st_mtim.tv_sec
            && target.stx_mtime.tv_nsec == quint32(made.st_mtim.tv_nsec)
            && (asFolder ? S_ISDIR(target.stx_mode) && isEmptyFolder(m_fd.get(), to)
                         : S_ISREG(target.stx_mode) && target.stx_size == 0);
        if (placeholder
            && (old == Seen::There || (old == Seen::Absent && failure.systemError == ENOENT))) {
            if (::unlinkat(m_fd.get(), to.constData(), asFolder ? AT_REMOVEDIR : 0) != 0) {
                // Left for the next listing to remove, by the record.
                m_record->keep(mark);
                return failure;
            }
            if (asFolder || failure.systemError != ENOTDIR) {
                m_record->cutBack(mark);
                return failure;
            }
            continue;
        }
        // The file left its old name and the new one holds another entry than the placeholder,
        // or one that looks like it after a failure other than a missing file: the rename took
        // place.
        if (old == Seen::Absent && now == Seen::There) {
            m_record->cutBack(mark);
            return {};
        }
        // Anything else stays as it is; where the store does not tell, the record keeps the
        // placeholder's line for the next listing, which removes it once that is safe.
        if (old == Seen::Unknown || now == Seen::Unknown) {
            m_record->keep(mark);
        } else {
            m_record->cutBack(mark);
        }
        return failure;
    }
    m_record->cutBack(mark);
    if (err != ENOSPC && err != EDQUOT && !unsupported(err)) {
        return failureFromErrno(err);
    }
    return renameAfterLook(from, to);
}

Status Folder::renameAfterLook(const QByteArray &from, const QByteArray &to)
{
    // A look at the name, with nothing but the rename after it: on a store that makes no
    // placeholder, and on a full volume, which may have no room for one and still rename. No
    // other program can save a new file there either.
    if (m_store.kernelChecksNoReplace) {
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

Status Folder::renameThroughTemporary(
    const QByteArray &oldName, const QByteArray &newName, QByteArray *nowNamed)
{
    // Both steps reserve their names like any other rename: the new spelling is free between
    // them, and another program may save under it in that moment. The record tells the next
    // listing that a file under the interrupted name is the program's own.
    const QByteArray temporary = interruptedName(newName);
    const Result<qint64> recorded = m_record->add({ 'I', m_path, temporary, {} });
    if (!recorded) {
        return recorded.failure();
    }
    const qint64 mark = *recorded;
    if (const Status first = renameNoReplace(oldName, temporary); !first) {
        // A store that went away in the middle (a stick pulled) may have renamed the file all
        // the same: the entry goes only where the interrupted name was taken before (by a file
        // that is not the program's) or is surely free.
        struct stat st;
        if (first.failure().kind == FailureKind::AlreadyExists
            || (::fstatat(m_fd.get(), temporary.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
                && errno == ENOENT)) {
            m_record->cutBack(mark);
        } else {
            m_record->keep(mark);
        }
        return first;
    }
    reachMoment(RenameMoment::TemporaryNamed, newName);
    const Status status = renameNoReplace(temporary, newName);
    if (status) {
        m_entries.rename(oldName, newName);
        m_record->cutBack(mark);
        return status;
    }
    // Back under the old name. Where another file has taken that spelling too (on such a store
    // the new name is one of them), the file comes into sight without the leading dot; where
    // even that fails, it stays under the interrupted name, which the next listing finishes.
    QByteArray now = oldName;
    if (!renameNoReplace(temporary, oldName)) {
        now = temporary.mid(1);
        if (!renameNoReplace(temporary, now)) {
            now = temporary;
        }
    }
    if (now == temporary) {
        m_record->keep(mark);
    } else {
        m_record->cutBack(mark);
    }
    if (now != oldName) {
        m_entries.rename(oldName, now);
        if (nowNamed) {
            *nowNamed = now;
        }
    }
    return status;
}

Result<ReadFile> ReadFile::open(const QByteArray &path)
{
    const bool followsLinks = !othersMayWrite(path.left(path.lastIndexOf(separator) + 1));
    Result<CheckedOpen> opened = openByTheLogsRules(path, O_RDONLY, followsLinks, std::nullopt);
    if (!opened) {
        return opened.failure();
    }
    ReadFile file;
    file.m_fd = opened->fd.release();
    file.m_device = opened->st.st_dev;
    file.m_inode = opened->st.st_ino;
    return file;
}

Result<qint64> ReadFile::size() const
{
    struct stat st;
    if (::fstat(m_fd.get(), &st) != 0) {
        return lastFailure();
    }
    return qint64(st.st_size);
}

Result<QByteArray> ReadFile::read(qint64 offset, qsizetype count) const
{
    QByteArray bytes(count, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < count) {
        const ssize_t n
            = ::pread(m_fd.get(), bytes.data() + got, size_t(count - got), off_t(offset + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return lastFailure();
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

bool ReadFile::isAt(const QByteArray &path) const
{
    struct stat st;
    return ::fstatat(AT_FDCWD, path.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && st.st_dev == m_device && st.st_ino == m_inode;
}

bool isFileOrFolderAt(const QByteArray &path)
{
    struct stat st;
    return ::fstatat(AT_FDCWD, path.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

} // namespace tarvolin
