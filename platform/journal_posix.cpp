#include "journal.h"

#include "filesystem.h"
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
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <span>

#include <QList>

namespace tarvolin {
namespace {

constexpr char journalFolderName[] = "Laeufe";
constexpr char journalSuffix[] = ".txt";
// The file grows in parts, each written as zeros first, so that a full disk shows as a failed
// write and never as a fault in a copy to the mapping. The first part holds a run of a few hundred
// files; each next one doubles the file, up to a mebibyte a part.
constexpr qint64 firstPart = qint64(64) << 10;
constexpr qint64 largestPart = qint64(1) << 20;
// The zeros of a part come from one page, given as often as the part needs it.
constexpr qint64 zeroPage = 4096;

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

// A journal's name: its local time of making and the process, so that names sort by age.
bool isJournalName(QByteArrayView name)
{
    if (!name.endsWith(journalSuffix) || name.size() < 16 + 4 + 1) {
        return false;
    }
    const QByteArrayView stem = name.chopped(qsizetype(sizeof journalSuffix) - 1);
    return std::all_of(
        stem.begin(), stem.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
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
    std::sort(names.begin(), names.end());
    return names;
}

// Each byte's two hex digits, looked up at once.
constexpr std::array<std::array<char, 2>, 256> hexPairs = [] {
    constexpr char digits[] = "0123456789abcdef";
    std::array<std::array<char, 2>, 256> pairs {};
    for (size_t b = 0; b < pairs.size(); ++b) {
        pairs[b] = { digits[b >> 4], digits[b & 0xf] };
    }
    return pairs;
}();

bool plausibleFolder(QByteArrayView folder)
{
    if (!folder.startsWith('/') || !folder.endsWith('/') || folder.contains('\0')) {
        return false;
    }
    for (qsizetype from = 1; from < folder.size();) {
        const qsizetype end = folder.indexOf('/', from);
        if (!isPlainName(folder.sliced(from, end - from))) {
            return false;
        }
        from = end + 1;
    }
    return true;
}

// The form of the journals this program writes: a folder may be named from the one before
// (an 'E' line), which a reader of the first form would take for another, so the first line
// tells the form and such a reader refuses the journal.
constexpr char journalForm[] = "2";

// The 'E' line's fields for folder, named from the folder before: how many folders up, then the
// names down; none where the 'D' line, which names it whole, is no longer.
std::optional<std::vector<QByteArray>> folderFromTheOneBefore(
    QByteArrayView before, QByteArrayView folder)
{
    if (before.isEmpty()) {
        return std::nullopt;
    }
    qsizetype common = 0;
    for (qsizetype k = 0; k < std::min(before.size(), folder.size()) && before[k] == folder[k];
         ++k) {
        if (folder[k] == '/') {
            common = k + 1;
        }
    }
    const qsizetype up = before.sliced(common).count('/');
    std::vector<QByteArray> fields { QByteArray::number(up) };
    qsizetype length = 1 + 2 * fields.front().size();
    for (qsizetype from = common; from < folder.size();) {
        const qsizetype end = folder.indexOf('/', from);
        fields.push_back(folder.sliced(from, end - from).toByteArray());
        length += 1 + 2 * (end - from);
        from = end + 1;
    }
    if (length >= 1 + 2 * folder.size()) {
        return std::nullopt;
    }
    return fields;
}

// The folder an 'E' line names from the folder before it; empty where it names none.
QByteArray folderNamedFrom(const QByteArray &before, const std::vector<QByteArray> &fields)
{
    bool isNumber = false;
    const qsizetype up = fields.empty() ? -1 : fields.front().toLongLong(&isNumber);
    if (!isNumber || up < 0 || up >= before.count('/')) {
        return {};
    }
    QByteArray folder = before;
    for (qsizetype k = 0; k < up; ++k) {
        folder.truncate(folder.lastIndexOf('/', folder.size() - 2) + 1);
    }
    for (size_t k = 1; k < fields.size(); ++k) {
        if (!isPlainName(fields[k])) {
            return {};
        }
        folder += fields[k] + '/';
    }
    return folder;
}

// A number as a journal's field holds it, its decimal digits, written as stateLine writes them:
// each digit's byte in hex, a '3' and the digit.
struct NumberField
{
    explicit NumberField(quint64 number)
    {
        char *digit = hex + sizeof hex;
        do {
            *--digit = char('0' + number % 10);
            *--digit = '3';
            number /= 10;
        } while (number != 0);
        begin = digit;
    }
    QByteArrayView view() const { return QByteArrayView(begin, hex + sizeof hex); }

    char hex[40];
    const char *begin = nullptr;
};

std::optional<quint64> numberOf(const QByteArray &field)
{
    quint64 number = 0;
    const std::from_chars_result end
        = std::from_chars(field.constData(), field.constData() + field.size(), number);
    if (field.isEmpty() || end.ec != std::errc() || end.ptr != field.constData() + field.size()) {
        return std::nullopt;
    }
    return number;
}

// Whether the journal's text, up to its unwritten rest, holds a rename.
bool holdsARow(QByteArrayView text)
{
    if (const qsizetype end = text.indexOf('\0'); end >= 0) {
        text.truncate(end);
    }
    return text.startsWith("U ") || text.contains("\nU ");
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

class RunJournal::File
{
public:
    ~File()
    {
        if (m_map) {
            ::munmap(m_map, size_t(m_mapped));
        }
        // A run that renamed nothing leaves no run to undo.
        if (m_rows == 0) {
            ::unlinkat(m_folderFd.get(), m_name.constData(), 0);
        } else if (m_fd.valid()) {
            [[maybe_unused]] const int cut = ::ftruncate(m_fd.get(), off_t(m_size));
        }
    }

    static Result<std::unique_ptr<File>> make(const QByteArray &mode, const QByteArray &undoes)
    {
        Result<posix::Descriptor> folder = openJournalFolder(true);
        if (!folder) {
            return folder.failure();
        }
        auto file = std::make_unique<File>();
        file->m_folderFd = std::move(folder).value();
        const int folderFd = file->m_folderFd.get();
        prune(folderFd);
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
            file->m_name = QByteArray(stamp) + '-' + QByteArray::number(::getpid()) + '-'
                + QByteArray::number(attempt) + journalSuffix;
            file->m_fd.reset(::openat(folderFd, file->m_name.constData(),
                O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
            // Held for the run, so that no other instance removes it while it is written.
            named = file->m_fd.valid() && ::flock(file->m_fd.get(), LOCK_EX | LOCK_NB) == 0;
            if (!named && errno != EEXIST) {
                return failureFromErrno(errno);
            }
        }
        if (!named) {
            return failureFromErrno(EEXIST);
        }
        char date[16];
        char time[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &local);
        std::strftime(time, sizeof time, "%H:%M:%S", &local);
        if (file->add('L', { date, time, mode, undoes, journalForm }) < 0) {
            return failureFromErrno(errno);
        }
        return file;
    }

    // Writes the line as stateLine makes it, straight into the mapping: a row costs no
    // allocation. A line goes in only where rowSlack bytes more would fit behind it, so that once
    // it is cut back, a longer one fits in its place (inSlack: the line takes that place). -1 with
    // errno set where the line does not fit.
    // The fields of numbers are given in hex already, after the others.
    qint64 add(char kind, std::initializer_list<QByteArrayView> fields, bool inSlack = false,
        std::initializer_list<QByteArrayView> numbers = {})
    {
        return add(kind, std::span(fields.begin(), fields.size()), inSlack,
            std::span(numbers.begin(), numbers.size()));
    }
    qint64 add(char kind, std::span<const QByteArrayView> fields, bool inSlack = false,
        std::span<const QByteArrayView> numbers = {})
    {
        qint64 length = 2;
        for (const QByteArrayView field : fields) {
            length += 1 + 2 * field.size();
        }
        for (const QByteArrayView number : numbers) {
            length += 1 + number.size();
        }
        const qint64 needed = m_size + length + (inSlack ? 0 : rowSlack);
        if (needed > m_capacity && !grow(needed)) {
            return -1;
        }
        const qint64 mark = m_size;
        char *out = static_cast<char *>(m_map) + m_size;
        *out++ = kind;
        for (const QByteArrayView field : fields) {
            *out++ = ' ';
            for (const char c : field) {
                std::memcpy(out, hexPairs[uchar(c)].data(), 2);
                out += 2;
            }
        }
        for (const QByteArrayView number : numbers) {
            *out++ = ' ';
            std::memcpy(out, number.data(), size_t(number.size()));
            out += number.size();
        }
        *out = '\n';
        m_size += length;
        if (kind == 'U') {
            ++m_rows;
        }
        return mark;
    }

    // A rename's row: old and new name, and the file's identity where it is known.
    qint64 addRow(QByteArrayView oldName, QByteArrayView newName,
        const std::optional<FileIdentity> &identity, bool inSlack)
    {
        if (!identity) {
            return add('U', { oldName, newName }, inSlack);
        }
        const NumberField device(identity->device);
        const NumberField inode(identity->inode);
        return add('U', { oldName, newName }, inSlack, { device.view(), inode.view() });
    }

    // Only right after the add that gave mark.
    void cutBack(qint64 mark)
    {
        if (mark >= 0 && mark <= m_size) {
            char *at = static_cast<char *>(m_map) + mark;
            if (mark < m_size && *at == 'U') {
                --m_rows;
            }
            std::memset(at, 0, size_t(m_size - mark));
            m_size = mark;
        }
    }

    QByteArray m_name;
    QByteArray m_folder; // of the rows that follow

private:
    static posix::Descriptor openJournal(int folderFd, const QByteArray &name)
    {
        return posix::Descriptor(::openat(
            folderFd, name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
    }

    // Whether a run still writes the journal fd is open on: it holds its lock.
    static bool inUse(int fd)
    {
        return ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }

    // Whether the journal renamed anything: a row comes within its first lines.
    static bool renamedSomething(int fd)
    {
        QByteArray text;
        char buffer[16384];
        for (off_t at = 0;; at += off_t(sizeof buffer)) {
            const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
            if (n <= 0) {
                return false;
            }
            // The line before may end in this part: the last byte of the part before is kept.
            text = text.right(1) + QByteArray(buffer, n);
            if (holdsARow(text) || text.contains('\0')) {
                return holdsARow(text);
            }
        }
    }

    // The journals beyond the newest journalsKept that renamed something go, with those that
    // renamed nothing, but never those of runs still under way. The new run's is one of those
    // kept. A journal is looked into only where there are more than will be kept.
    static void prune(int folderFd)
    {
        std::vector<QByteArray> names = journalNames(folderFd);
        if (names.size() < size_t(journalsKept)) {
            return;
        }
        int kept = 1;
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            const posix::Descriptor fd = openJournal(folderFd, *name);
            if (!fd.valid()) {
                continue;
            }
            if (renamedSomething(fd.get()) && kept < journalsKept) {
                ++kept;
            } else if (!inUse(fd.get())) {
                ::unlinkat(folderFd, name->constData(), 0);
            }
        }
    }

    bool grow(qint64 needed)
    {
        qint64 capacity = m_capacity;
        while (capacity < needed) {
            capacity += std::clamp(capacity, firstPart, largestPart);
        }
        static const char zeros[zeroPage] = {};
        std::array<iovec, largestPart / zeroPage> pages;
        pages.fill({ const_cast<char *>(zeros), size_t(zeroPage) });
        for (qint64 at = m_capacity; at < capacity;) {
            const qint64 part = std::min(capacity - at, largestPart);
            const ssize_t written
                = ::pwritev(m_fd.get(), pages.data(), int(part / zeroPage), off_t(at));
            if (written != part) {
                // A part written only in part: the store is full.
                if (written >= 0) {
                    errno = ENOSPC;
                }
                [[maybe_unused]] const int cut = ::ftruncate(m_fd.get(), off_t(m_capacity));
                return false;
            }
            at += part;
        }
        // The mapping reaches far past the file, so that it is made again only seldom; only
        // what the file holds is ever touched.
        if (capacity > m_mapped) {
            qint64 mapped = std::max<qint64>(m_mapped * 2, qint64(256) << 20);
            while (mapped < capacity) {
                mapped *= 2;
            }
            void *map = ::mmap(
                nullptr, size_t(mapped), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd.get(), 0);
            if (map == MAP_FAILED) {
                return false;
            }
            if (m_map) {
                ::munmap(m_map, size_t(m_mapped));
            }
            m_map = map;
            m_mapped = mapped;
        }
        m_capacity = capacity;
        return true;
    }

    posix::Descriptor m_folderFd;
    posix::Descriptor m_fd;
    void *m_map = nullptr;
    qint64 m_mapped = 0;
    qint64 m_capacity = 0; // the file's size
    qint64 m_size = 0;
    qsizetype m_rows = 0;
};

RunJournal::RunJournal(QByteArray mode, QByteArray undoes)
    : m_mode(std::move(mode))
    , m_undoes(std::move(undoes))
{ }

RunJournal::~RunJournal() = default;

namespace {

Failure journalFailure(int err)
{
    return Failure { failureKindFromErrno(err), err, FailureSite::Journal };
}

} // namespace

Result<qint64> RunJournal::add(QByteArrayView folder, QByteArrayView oldName,
    QByteArrayView newName, const std::optional<FileIdentity> &identity)
{
    if (!m_file) {
        if (m_failure) {
            return *m_failure;
        }
        Result<std::unique_ptr<File>> made = File::make(m_mode, m_undoes);
        if (!made) {
            Failure failure = made.failure();
            if (failure.site != FailureSite::StateFolder) {
                failure.site = FailureSite::Journal;
            }
            m_failure = failure;
            return failure;
        }
        m_file = std::move(made).value();
    }
    // The folder goes in once for all the renames in it that follow, named from the one before
    // where that is shorter: a tree's folders follow each other, and a deep one's path is long.
    if (folder != m_file->m_folder) {
        const std::optional<std::vector<QByteArray>> near
            = folderFromTheOneBefore(m_file->m_folder, folder);
        std::vector<QByteArrayView> fields;
        if (near) {
            fields.assign(near->begin(), near->end());
        }
        if ((near ? m_file->add('E', fields) : m_file->add('D', { folder })) < 0) {
            return journalFailure(errno);
        }
        m_file->m_folder = folder.toByteArray();
    }
    const qint64 mark = m_file->addRow(oldName, newName, identity, false);
    if (mark < 0) {
        return journalFailure(errno);
    }
    return mark;
}

void RunJournal::cutBack(qint64 mark)
{
    if (m_file) {
        m_file->cutBack(mark);
    }
}

Result<qint64> RunJournal::rewrite(qint64 mark, QByteArrayView oldName, QByteArrayView newName,
    const std::optional<FileIdentity> &identity)
{
    if (!m_file) {
        return journalFailure(ENOENT);
    }
    m_file->cutBack(mark);
    const qint64 at = m_file->addRow(oldName, newName, identity, true);
    if (at < 0) {
        return journalFailure(errno);
    }
    return at;
}

QByteArray RunJournal::id() const
{
    return m_file ? m_file->m_name.chopped(qsizetype(sizeof journalSuffix) - 1) : QByteArray();
}

namespace {
Result<JournalRun> readJournalIn(int folderFd, const QByteArray &id);
} // namespace

Result<JournalRun> readJournal(const QByteArray &id)
{
    const QByteArray name = id + journalSuffix;
    if (!isJournalName(name)) {
        return Failure { FailureKind::Other, ENOENT };
    }
    const Result<posix::Descriptor> folder = openJournalFolder(false);
    if (!folder) {
        return folder.failure();
    }
    return readJournalIn(folder->get(), id);
}

std::vector<JournalRun> recentRuns()
{
    std::vector<JournalRun> runs;
    const Result<posix::Descriptor> folder = openJournalFolder(false);
    if (!folder) {
        return runs;
    }
    std::vector<QByteArray> names = journalNames(folder->get());
    std::reverse(names.begin(), names.end());
    for (const QByteArray &name : names) {
        Result<JournalRun> run
            = readJournalIn(folder->get(), name.chopped(qsizetype(sizeof journalSuffix) - 1));
        // A run that renamed nothing has nothing to undo.
        if (run && !run->rows.empty()) {
            runs.push_back(std::move(run).value());
        }
    }
    return runs;
}

namespace {

Result<JournalRun> readJournalIn(int folderFd, const QByteArray &id)
{
    const QByteArray name = id + journalSuffix;
    const posix::Descriptor fd(::openat(
        folderFd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        return failureFromErrno(errno == ELOOP ? EPERM : errno);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        return failureFromErrno(errno);
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        return Failure { FailureKind::Other, EPERM };
    }
    QByteArray text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return failureFromErrno(errno);
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, n);
    }
    JournalRun run;
    run.id = id;
    QByteArray rowFolder;
    bool folderPlausible = false;
    for (StateLine &line : parseStateLines(text)) {
        if (line.kind == 'L' && run.date.isEmpty()
            && (line.fields.size() == 4
                || (line.fields.size() == 5 && line.fields[4] == journalForm))) {
            run.date = line.fields[0];
            run.time = line.fields[1];
            run.mode = line.fields[2];
            run.undoes = line.fields[3];
        } else if (line.kind == 'D' && line.fields.size() == 1) {
            rowFolder = std::move(line.fields[0]);
            folderPlausible = plausibleFolder(rowFolder);
        } else if (line.kind == 'E') {
            rowFolder = folderNamedFrom(rowFolder, line.fields);
            folderPlausible = plausibleFolder(rowFolder);
        } else if (line.kind == 'U' && (line.fields.size() == 2 || line.fields.size() == 4)) {
            JournalRow row { rowFolder, std::move(line.fields[0]), std::move(line.fields[1]), {} };
            bool identified = true;
            if (line.fields.size() == 4) {
                const std::optional<quint64> device = numberOf(line.fields[2]);
                const std::optional<quint64> inode = numberOf(line.fields[3]);
                identified = device && inode;
                row.identity = FileIdentity { device.value_or(0), inode.value_or(0) };
            }
            if (identified && folderPlausible && isPlainName(row.oldName)
                && isPlainName(row.newName) && row.oldName != row.newName) {
                run.rows.push_back(std::move(row));
            } else {
                ++run.implausible;
            }
        }
    }
    if (run.date.isEmpty()) {
        return Failure { FailureKind::Other, EPERM };
    }
    return run;
}

} // namespace

} // namespace tarvolin
