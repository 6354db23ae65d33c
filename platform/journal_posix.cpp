#include "journal.h"

#include "filesystem.h"
#include "journalfile.h"
#include "nativename.h"
#include "posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tarvolin {
namespace {

// The zeros of a part come from one page, given as often as the part needs it.
constexpr qint64 zeroPage = 4096;
// Only this much of a journal is mapped at a time, around the rows being written.
constexpr qint64 mappedPart = qint64(1) << 20;

constexpr char programFolderName[] = "tarvolin";

// Whether the group gid is the user's alone: the user's own group, named as the user is, that
// lists no one, as systems that give each user a group of their own make it.
bool groupOfTheUserAlone(gid_t gid)
{
    const passwd *user = ::getpwuid(::geteuid());
    if (!user || user->pw_gid != gid) {
        return false;
    }
    const group *own = ::getgrgid(gid);
    return own && std::strcmp(own->gr_name, user->pw_name) == 0
        && (!own->gr_mem || !own->gr_mem[0]);
}

Failure notTheUsersAlone()
{
    return Failure { FailureKind::Other, EPERM, FailureSite::StateFolder };
}

// Opens the folder name in the folder at is open on, or the folder at the absolute path name,
// making it for this user alone where create is set and it is missing; only where it belongs to
// this user and no one else may write it.
Result<posix::Descriptor> openOwnFolder(int at, const QByteArray &name, bool create)
{
    // The user's own state folder may lie behind a link the user made; what the program makes in
    // it is never followed.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (at == AT_FDCWD ? 0 : O_NOFOLLOW);
    posix::Descriptor fd(::openat(at, name.constData(), flags));
    if (!fd.valid() && errno == ENOENT && create
        && (at == AT_FDCWD ? createFolders(name).ok()
                           : ::mkdirat(at, name.constData(), 0700) == 0 || errno == EEXIST)) {
        fd.reset(::openat(at, name.constData(), flags));
    }
    if (!fd.valid()) {
        return errno == ELOOP ? notTheUsersAlone() : failureFromErrno(errno);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        return failureFromErrno(errno);
    }
    const bool othersMayWrite
        = (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !groupOfTheUserAlone(st.st_gid));
    if (st.st_uid != ::geteuid() || othersMayWrite) {
        return notTheUsersAlone();
    }
    return fd;
}

// The folder of the journals, opened in the program's state folder.
Result<posix::Descriptor> openJournalFolder(bool create)
{
    Result<SystemHandle> state = openProgramStateFolder(create);
    if (!state) {
        return state.failure();
    }
    return openOwnFolder(int(state->get()), journalFolderName, create);
}

std::vector<QByteArray> journalNames(int folderFd)
{
    std::vector<QByteArray> names;
    const Result<posix::Directory> dir = posix::openDirectoryAt(folderFd);
    if (!dir) {
        return names;
    }
    (void)posix::forEachEntry(dir->get(), [&](const dirent &entry) {
        if (isJournalName(entry.d_name)) {
            names.emplace_back(entry.d_name);
        }
    });
    std::sort(names.begin(), names.end(),
        [](const QByteArray &a, const QByteArray &b) { return journalStem(a) < journalStem(b); });
    return names;
}

} // namespace

Result<SystemHandle> openProgramStateFolder(bool create)
{
    const QByteArray state = userStateFolder();
    if (state.isEmpty()) {
        return Failure { FailureKind::Other, ENOENT };
    }
    Result<posix::Descriptor> user = openOwnFolder(AT_FDCWD, state, create);
    if (!user) {
        return user.failure();
    }
    Result<posix::Descriptor> program = openOwnFolder(user->get(), programFolderName, create);
    if (!program) {
        return program.failure();
    }
    return SystemHandle(program->release());
}

Status checkProgramStateFolder()
{
    const Result<posix::Descriptor> journals = openJournalFolder(false);
    if (!journals && journals.failure().site == FailureSite::StateFolder) {
        return journals.failure();
    }
    return {};
}

struct JournalFile::State
{
    ~State()
    {
        if (map) {
            ::munmap(map, size_t(mapped));
        }
        if (fd.valid() && !removed) {
            [[maybe_unused]] const int cut = ::ftruncate(fd.get(), off_t(size));
        }
    }

    // Whether a run still writes the journal fd is open on: it holds its lock.
    static bool inUse(int fd)
    {
        return ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }

    // Whether the journal renamed anything: a row comes within its first lines.
    static bool renamedSomething(int fd, bool earlierForm)
    {
        QByteArray text;
        char buffer[16384];
        for (off_t at = 0;; at += off_t(sizeof buffer)) {
            const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
            if (n <= 0) {
                return holdsARow(text, earlierForm).value_or(false);
            }
            text.append(buffer, n);
            if (const std::optional<bool> holds = holdsARow(text, earlierForm)) {
                return *holds;
            }
        }
    }

    // Of the journals that renamed something, the newest journalsKept go on being kept, the new
    // run's among them, as long as they take no more than journalsKeptBytes together; the newest
    // is kept however large. The older ones go, from the oldest on, with those that renamed
    // nothing, but never those of runs still under way. A journal is looked into only where there
    // are more than will be kept, or they take more.
    static void prune(int folderFd)
    {
        const std::vector<QByteArray> names = journalNames(folderFd);
        qint64 total = 0;
        for (const QByteArray &name : names) {
            struct stat st;
            if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                total += st.st_size;
            }
        }
        if (names.size() < size_t(journalsKept) && total <= journalsKeptBytes) {
            return;
        }
        int kept = 1;
        qint64 bytes = 0;
        bool full = false;
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            const posix::Descriptor journal(::openat(folderFd, name->constData(),
                O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
            struct stat st;
            if (!journal.valid() || ::fstat(journal.get(), &st) != 0) {
                continue;
            }
            if (!full && renamedSomething(journal.get(), name->endsWith(earlierJournalSuffix))) {
                // Once one is too many, every older one is too.
                full = kept > 1 && (kept >= journalsKept || bytes + st.st_size > journalsKeptBytes);
                if (!full) {
                    ++kept;
                    bytes += st.st_size;
                    continue;
                }
            }
            if (!inUse(journal.get())) {
                ::unlinkat(folderFd, name->constData(), 0);
            }
        }
    }

    bool grow(qint64 needed)
    {
        const qint64 grown = journalCapacity(capacity, needed);
        static const char zeros[zeroPage] = {};
        std::array<iovec, largestJournalPart / zeroPage> pages;
        pages.fill({ const_cast<char *>(zeros), size_t(zeroPage) });
        for (qint64 at = capacity; at < grown;) {
            const qint64 part = std::min(grown - at, largestJournalPart);
            const ssize_t written
                = ::pwritev(fd.get(), pages.data(), int(part / zeroPage), off_t(at));
            if (written != part) {
                // A part written only in part: the store is full.
                if (written >= 0) {
                    errno = ENOSPC;
                }
                [[maybe_unused]] const int cut = ::ftruncate(fd.get(), off_t(capacity));
                return false;
            }
            at += part;
        }
        capacity = grown;
        return true;
    }

    // Maps the part of the file from the page where the rows end up to needed: only that part is
    // in the run's memory, the pages behind it are the system's to write out. The mapping may
    // reach past the file; only what the file holds is ever touched.
    bool mapUpTo(qint64 needed)
    {
        if (map && needed <= mappedAt + mapped) {
            return true;
        }
        const qint64 at = size & ~(zeroPage - 1);
        const qint64 reach = std::max(mappedPart, (needed - at + zeroPage - 1) & ~(zeroPage - 1));
        void *made = ::mmap(
            nullptr, size_t(reach), PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), off_t(at));
        if (made == MAP_FAILED) {
            return false;
        }
        if (map) {
            ::munmap(map, size_t(mapped));
        }
        map = made;
        mappedAt = at;
        mapped = reach;
        return true;
    }

    posix::Descriptor folderFd;
    posix::Descriptor fd;
    QByteArray name;
    // Rows go into a shared mapping of the file: the moment they are copied there they are the
    // system's, and a row costs no system call.
    void *map = nullptr;
    qint64 mappedAt = 0; // where in the file the mapping begins
    qint64 mapped = 0;
    qint64 capacity = 0; // the file's size
    qint64 size = 0;
    bool removed = false;
};

JournalFile::JournalFile(std::unique_ptr<State> state)
    : m_state(std::move(state))
{ }

JournalFile::~JournalFile() = default;

Result<std::unique_ptr<JournalFile>> JournalFile::make(QByteArray &date, QByteArray &time)
{
    Result<posix::Descriptor> folder = openJournalFolder(true);
    if (!folder) {
        return folder.failure();
    }
    auto state = std::make_unique<State>();
    state->folderFd = std::move(folder).value();
    const int folderFd = state->folderFd.get();
    State::prune(folderFd);
    struct timespec now
    {
    };
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local {};
    ::localtime_r(&now.tv_sec, &local);
    char stamp[48];
    const size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::snprintf(stamp + length, sizeof stamp - length, "-%09ld", long(now.tv_nsec));
    bool named = false;
    for (int attempt = 0; attempt < 100 && !named; ++attempt) {
        state->name = QByteArray(stamp) + '-' + QByteArray::number(::getpid()) + '-'
            + QByteArray::number(attempt) + journalSuffix;
        state->fd.reset(::openat(folderFd, state->name.constData(),
            O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
        // Held for the run, so that no other instance removes it while it is written.
        named = state->fd.valid() && ::flock(state->fd.get(), LOCK_EX | LOCK_NB) == 0;
        if (!named && errno != EEXIST) {
            return failureFromErrno(errno);
        }
    }
    if (!named) {
        return failureFromErrno(EEXIST);
    }
    char day[16];
    char moment[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    std::strftime(moment, sizeof moment, "%H:%M:%S", &local);
    date = day;
    time = moment;
    return std::unique_ptr<JournalFile>(new JournalFile(std::move(state)));
}

QByteArray JournalFile::id() const
{
    return journalStem(m_state->name).toByteArray();
}

Result<qint64> JournalFile::add(std::span<const QByteArrayView> pieces, qint64 slack)
{
    State &file = *m_state;
    const qint64 length = recordLength(pieces);
    const qint64 needed = file.size + length + slack;
    if ((needed > file.capacity && !file.grow(needed)) || !file.mapUpTo(needed)) {
        return failureFromErrno(errno);
    }
    const qint64 mark = file.size;
    writeRecord(static_cast<char *>(file.map) + (mark - file.mappedAt), pieces);
    file.size += length;
    return mark;
}

void JournalFile::cutBack(qint64 mark)
{
    State &file = *m_state;
    if (mark >= file.mappedAt && mark <= file.size) {
        std::memset(
            static_cast<char *>(file.map) + (mark - file.mappedAt), 0, size_t(file.size - mark));
        file.size = mark;
    }
}

void JournalFile::remove()
{
    m_state->removed = ::unlinkat(m_state->folderFd.get(), m_state->name.constData(), 0) == 0;
}

std::vector<QByteArray> journalNames()
{
    const Result<posix::Descriptor> folder = openJournalFolder(false);
    return folder ? journalNames(folder->get()) : std::vector<QByteArray>();
}

Result<QByteArray> journalText(const QByteArray &name)
{
    const Result<posix::Descriptor> folder = openJournalFolder(false);
    if (!folder) {
        return folder.failure();
    }
    const posix::Descriptor fd(::openat(folder->get(), name.constData(),
        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        return errno == ELOOP ? Failure { .kind = FailureKind::Other,
            .systemError = EPERM,
            .refusal = FailureReason::Untrusted }
                              : failureFromErrno(errno);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        return failureFromErrno(errno);
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        return Failure {
            .kind = FailureKind::Other, .systemError = EPERM, .refusal = FailureReason::Untrusted
        };
    }
    return posix::readToEnd(fd.get());
}

} // namespace tarvolin
