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
// The journals of this form; those of the earlier forms, rows of hex, end with ".txt" and are
// still read.
constexpr char journalSuffix[] = ".lauf";
constexpr char earlierSuffix[] = ".txt";
// The file grows in parts, each written as zeros first, so that a full disk shows as a failed
// write and never as a fault in a copy to the mapping. The first part holds a run of a few hundred
// files; each next one doubles the file, up to a mebibyte a part.
constexpr qint64 firstPart = qint64(64) << 10;
constexpr qint64 largestPart = qint64(1) << 20;
// The zeros of a part come from one page, given as often as the part needs it.
constexpr qint64 zeroPage = 4096;
// Only this much of the file is mapped at a time, around the rows being written: the pages behind
// are the system's to write out, and not the run's memory.
constexpr qint64 mappedWindow = qint64(1) << 20;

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

QByteArrayView stemOf(QByteArrayView name)
{
    if (name.endsWith(journalSuffix)) {
        return name.chopped(qsizetype(sizeof journalSuffix) - 1);
    }
    if (name.endsWith(earlierSuffix)) {
        return name.chopped(qsizetype(sizeof earlierSuffix) - 1);
    }
    return {};
}

// A journal's name: its local time of making and the process, so that names sort by age.
bool isJournalName(QByteArrayView name)
{
    const QByteArrayView stem = stemOf(name);
    return stem.size() >= 16 + 4 + 1 && std::all_of(stem.begin(), stem.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '-';
    });
}

// The journals' names, oldest first.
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
        [](const QByteArray &a, const QByteArray &b) { return stemOf(a) < stemOf(b); });
    return names;
}

// The first line of a journal of this form; the form's digit tells it from a later one.
constexpr char journalHeader[] = "L3/";

// A journal of this form: its records one after another, each a kind letter, fields and a line
// end. A name is kept as its bytes and ends with a '/', which no name holds; a number is written
// in the 64 digits of numberDigits and ends with a '/' or the line end, neither of which is a
// digit. A name may hold a line end, the next record begins where its fields end:
//   L3/mode/undoes          the first line: the run's mode and the run it undoes
//   Dn/name/.../name/       the folder of the rows that follow: n names down from the root
//   Eup/n/name/.../name/    the same, named from the folder before: up, then n names down
//   Vdevice                 the device of the rows that follow
//   Uold/new/inode          a rename; the inode empty where the store keeps no numbers
//   Kold/inode              a rename to the old name with A-Z in lower case,
//   Gold/inode              ... in upper case,
//   Wold/inode              ... without its blanks.
// No record holds a byte 0: the zeros behind the last one are the file's unwritten rest, and a
// record cut short while it was written reaches into them and is not read.
constexpr char numberDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";

struct CompactNumber
{
    explicit CompactNumber(quint64 number)
    {
        char *digit = digits + sizeof digits;
        do {
            *--digit = numberDigits[number % 64];
            number /= 64;
        } while (number != 0);
        begin = digit;
    }
    QByteArrayView view() const { return QByteArrayView(begin, digits + sizeof digits); }

    char digits[11];
    const char *begin = nullptr;
};

constexpr std::array<qint8, 256> digitValues = [] {
    std::array<qint8, 256> values {};
    values.fill(-1);
    for (size_t k = 0; k < 64; ++k) {
        values[uchar(numberDigits[k])] = qint8(k);
    }
    return values;
}();

std::optional<quint64> compactNumberOf(QByteArrayView field)
{
    if (field.isEmpty() || field.size() > 11) {
        return std::nullopt;
    }
    quint64 number = 0;
    for (const char c : field) {
        const qint8 value = digitValues[uchar(c)];
        if (value < 0 || number > (~quint64(0) >> 6)) {
            return std::nullopt;
        }
        number = number * 64 + quint64(value);
    }
    return number;
}

// The renames whose new name a kind letter tells from the old one. Fixed by the journal's form,
// not by the program's rules, so that a journal reads the same to every later program.
enum class Derived { None, Lower, Upper, WithoutBlanks };

QByteArray derivedName(QByteArrayView oldName, Derived how)
{
    QByteArray name;
    name.reserve(oldName.size());
    for (const char c : oldName) {
        if (how == Derived::Lower) {
            name += (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
        } else if (how == Derived::Upper) {
            name += (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
        } else if (c != ' ') {
            name += c;
        }
    }
    return name;
}

// How the new name follows from the old one, where one of the kind letters tells it.
Derived derivation(QByteArrayView oldName, QByteArrayView newName)
{
    if (oldName.size() == newName.size()) {
        bool lower = true;
        bool upper = true;
        for (qsizetype k = 0; k < oldName.size() && (lower || upper); ++k) {
            const char o = oldName[k];
            const char n = newName[k];
            lower = lower && n == ((o >= 'A' && o <= 'Z') ? char(o + ('a' - 'A')) : o);
            upper = upper && n == ((o >= 'a' && o <= 'z') ? char(o - ('a' - 'A')) : o);
        }
        return lower ? Derived::Lower : upper ? Derived::Upper : Derived::None;
    }
    qsizetype at = 0;
    for (const char c : oldName) {
        if (c == ' ') {
            continue;
        }
        if (at == newName.size() || newName[at] != c) {
            return Derived::None;
        }
        ++at;
    }
    return at == newName.size() ? Derived::WithoutBlanks : Derived::None;
}

// The records of a journal of this form, one after another, up to its unwritten rest.
class CompactRecords
{
public:
    explicit CompactRecords(QByteArrayView text)
        : m_text(text.first(text.contains('\0') ? text.indexOf('\0') : text.size()))
    { }

    // Reads the next record whole: false at the end of what was written, at a record cut short
    // or of a kind this form does not know. For 'D' fields are its names, for 'E' how many up and
    // its names.
    bool next()
    {
        fields.clear();
        if (m_at >= m_text.size()) {
            return false;
        }
        kind = m_text[m_at++];
        switch (kind) {
        case 'L':
            return field('/') && field('/') && field('\n');
        case 'V':
            return field('\n');
        case 'U':
            return field('/') && field('/') && field('\n');
        case 'K':
        case 'G':
        case 'W':
            return field('/') && field('\n');
        case 'D':
            return names() && end();
        case 'E':
            return field('/') && names() && end();
        default:
            return false;
        }
    }

    char kind = 0;
    std::vector<QByteArrayView> fields;

private:
    bool field(char end)
    {
        const qsizetype to = m_text.indexOf(end, m_at);
        if (to < 0) {
            return false;
        }
        fields.push_back(m_text.sliced(m_at, to - m_at));
        m_at = to + 1;
        return true;
    }
    // A count, then as many names.
    bool names()
    {
        const qsizetype countAt = m_at;
        if (!field('/')) {
            return false;
        }
        const std::optional<quint64> count
            = compactNumberOf(m_text.sliced(countAt, m_at - 1 - countAt));
        fields.pop_back();
        // Each name takes two bytes at least.
        if (!count || *count > quint64(m_text.size() - m_at) / 2) {
            return false;
        }
        for (quint64 k = 0; k < *count; ++k) {
            if (!field('/')) {
                return false;
            }
        }
        return true;
    }
    bool end()
    {
        if (m_at >= m_text.size() || m_text[m_at] != '\n') {
            return false;
        }
        ++m_at;
        return true;
    }

    QByteArrayView m_text;
    qsizetype m_at = 0;
};

// Whether a journal of this form renamed something: a rename follows its first lines.
enum class RowFound { Yes, No, NotYet };
RowFound firstRowIn(QByteArrayView text)
{
    CompactRecords records(text);
    while (records.next()) {
        if (records.kind == 'U' || records.kind == 'K' || records.kind == 'G'
            || records.kind == 'W') {
            return RowFound::Yes;
        }
    }
    return text.contains('\0') ? RowFound::No : RowFound::NotYet;
}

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
            ::munmap(m_map, size_t(m_mappedSize));
        }
        // A run that renamed nothing leaves no run to undo.
        if (m_rows == 0) {
            ::unlinkat(m_folderFd.get(), m_name.constData(), 0);
        } else if (m_fd.valid()) {
            [[maybe_unused]] const int cut = ::ftruncate(m_fd.get(), off_t(m_size));
            prune(m_folderFd.get());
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
        struct timespec now
        {
        };
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::tm local {};
        ::localtime_r(&now.tv_sec, &local);
        // The date and time of the run are read from the name.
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
        if (file->put({ journalHeader, mode, "/", undoes, "\n" }) < 0) {
            return failureFromErrno(errno);
        }
        return file;
    }

    // Writes a record of these pieces straight into the mapping: a row costs no allocation. A
    // record goes in only where rowSlack bytes more would fit behind it, so that once it is cut
    // back, a longer one fits in its place (inSlack: the record takes that place). -1 with errno
    // set where it does not fit.
    qint64 put(std::initializer_list<QByteArrayView> pieces, bool inSlack = false)
    {
        return put(std::span(pieces.begin(), pieces.size()), inSlack);
    }
    qint64 put(std::span<const QByteArrayView> pieces, bool inSlack = false)
    {
        qint64 length = 0;
        for (const QByteArrayView piece : pieces) {
            length += piece.size();
        }
        const qint64 needed = m_size + length + (inSlack ? 0 : rowSlack);
        if ((needed > m_capacity && !grow(needed)) || !mapAround(needed)) {
            return -1;
        }
        const qint64 mark = m_size;
        char *out = static_cast<char *>(m_map) + (m_size - m_mappedAt);
        for (const QByteArrayView piece : pieces) {
            std::memcpy(out, piece.data(), size_t(piece.size()));
            out += piece.size();
        }
        m_size += length;
        return mark;
    }

    // A rename's row: old and new name, and the file's identity where it is known; its device
    // goes in before it where it is not the one of the rows before.
    qint64 addRow(QByteArrayView oldName, QByteArrayView newName,
        const std::optional<FileIdentity> &identity, bool inSlack)
    {
        if (identity && identity->device != m_device) {
            const CompactNumber device(identity->device);
            if (put({ "V", device.view(), "\n" }, inSlack) < 0) {
                return -1;
            }
            m_device = identity->device;
        }
        const CompactNumber inode(identity ? identity->inode : 0);
        const QByteArrayView number = identity ? inode.view() : QByteArrayView("");
        qint64 mark = -1;
        switch (derivation(oldName, newName)) {
        case Derived::Lower:
            mark = put({ "K", oldName, "/", number, "\n" }, inSlack);
            break;
        case Derived::Upper:
            mark = put({ "G", oldName, "/", number, "\n" }, inSlack);
            break;
        case Derived::WithoutBlanks:
            mark = put({ "W", oldName, "/", number, "\n" }, inSlack);
            break;
        case Derived::None:
            mark = put({ "U", oldName, "/", newName, "/", number, "\n" }, inSlack);
            break;
        }
        if (mark >= 0) {
            ++m_rows;
        }
        return mark;
    }

    // The folder of the rows that follow, named from the folder before where that is shorter:
    // a tree's folders follow each other, and a deep one's path is long.
    qint64 enterFolder(QByteArrayView folder)
    {
        qsizetype common = 0;
        for (qsizetype k = 0;
             k < std::min(m_folder.size(), folder.size()) && m_folder[k] == folder[k]; ++k) {
            if (folder[k] == '/') {
                common = k + 1;
            }
        }
        const bool near = !m_folder.isEmpty() && common > 1;
        const qsizetype from = near ? common : 1;
        const CompactNumber up(
            near ? quint64(QByteArrayView(m_folder).sliced(common).count('/')) : 0);
        const CompactNumber count(quint64(folder.sliced(from).count('/')));
        std::vector<QByteArrayView> pieces;
        pieces.reserve(6);
        if (near) {
            pieces.insert(pieces.end(), { "E", up.view(), "/" });
        } else {
            pieces.emplace_back("D");
        }
        // The names down, with their separators, are the rest of the path as it stands.
        pieces.insert(pieces.end(), { count.view(), "/", folder.sliced(from), "\n" });
        const qint64 mark = put(pieces);
        if (mark >= 0) {
            m_folder = folder.toByteArray();
        }
        return mark;
    }

    // Only right after the add that gave mark.
    void cutBack(qint64 mark)
    {
        if (mark >= m_mappedAt && mark <= m_size) {
            char *at = static_cast<char *>(m_map) + (mark - m_mappedAt);
            if (mark < m_size && *at != 'V') {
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
    static bool renamedSomething(int fd, bool earlierForm)
    {
        QByteArray text;
        char buffer[16384];
        for (off_t at = 0;; at += off_t(sizeof buffer)) {
            const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
            if (n <= 0) {
                return !earlierForm && firstRowIn(text + '\0') == RowFound::Yes;
            }
            if (earlierForm) {
                // The line before may end in this part: the last byte of the part before is kept.
                text = text.right(1) + QByteArray(buffer, n);
                if (holdsARow(text) || text.contains('\0')) {
                    return holdsARow(text);
                }
            } else {
                text.append(buffer, n);
                if (const RowFound found = firstRowIn(text); found != RowFound::NotYet) {
                    return found == RowFound::Yes;
                }
            }
        }
    }

    // Of the journals that renamed something, the newest journalsKept are kept, as long as they
    // take no more than journalsKeptBytes together, the newest however large; the older ones go,
    // and those that renamed nothing, but never those of runs still under way (this run's among
    // them), which count among those kept. A journal is looked into only where there are more
    // than will be kept or they take more.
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
        if (names.size() <= size_t(journalsKept) && total <= journalsKeptBytes) {
            return;
        }
        int kept = 0;
        qint64 bytes = 0;
        bool full = false;
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            const posix::Descriptor fd = openJournal(folderFd, *name);
            struct stat st;
            if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
                continue;
            }
            if (inUse(fd.get())) {
                ++kept;
                bytes += st.st_size;
                continue;
            }
            if (!full && renamedSomething(fd.get(), name->endsWith(earlierSuffix))) {
                // Once one is too many, every older one is too.
                full = kept > 0 && (kept >= journalsKept || bytes + st.st_size > journalsKeptBytes);
                if (!full) {
                    ++kept;
                    bytes += st.st_size;
                    continue;
                }
            }
            ::unlinkat(folderFd, name->constData(), 0);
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
        m_capacity = capacity;
        return true;
    }

    // Maps the window of the file that holds the bytes from the end of the rows up to needed;
    // the window may reach past the file, only what the file holds is ever touched.
    bool mapAround(qint64 needed)
    {
        if (m_map && needed <= m_mappedAt + m_mappedSize) {
            return true;
        }
        const qint64 at = m_size & ~(zeroPage - 1);
        const qint64 size = std::max(mappedWindow, (needed - at + zeroPage - 1) & ~(zeroPage - 1));
        void *map = ::mmap(
            nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd.get(), off_t(at));
        if (map == MAP_FAILED) {
            return false;
        }
        if (m_map) {
            ::munmap(m_map, size_t(m_mappedSize));
        }
        m_map = map;
        m_mappedAt = at;
        m_mappedSize = size;
        return true;
    }

    posix::Descriptor m_folderFd;
    posix::Descriptor m_fd;
    void *m_map = nullptr;
    qint64 m_mappedAt = 0; // where in the file the mapping begins
    qint64 m_mappedSize = 0;
    qint64 m_capacity = 0; // the file's size
    qint64 m_size = 0;
    qsizetype m_rows = 0;
    quint64 m_device = 0; // of the rows written, where a 'V' line named it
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
    // The folder goes in once for all the renames in it that follow.
    if (folder != m_file->m_folder && m_file->enterFolder(folder) < 0) {
        return journalFailure(errno);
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
    return m_file ? stemOf(m_file->m_name).toByteArray() : QByteArray();
}

namespace {
Result<JournalRun> readJournalIn(int folderFd, const QByteArray &id);
} // namespace

Result<JournalRun> readJournal(const QByteArray &id)
{
    if (!isJournalName(id + journalSuffix)) {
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
        Result<JournalRun> run = readJournalIn(folder->get(), stemOf(name).toByteArray());
        // A run that renamed nothing has nothing to undo.
        if (run && !run->empty()) {
            runs.push_back(std::move(run).value());
        }
    }
    return runs;
}

namespace {

// A journal of this form: the run's date and time are those of its name.
bool readRecords(QByteArrayView text, JournalRun &run)
{
    CompactRecords records(text);
    if (!records.next() || records.kind != 'L' || records.fields[0] != "3" || run.id.size() < 15
        || run.id[8] != '-') {
        return false;
    }
    const QByteArray &id = run.id;
    run.date = id.first(4) + '-' + id.sliced(4, 2) + '-' + id.sliced(6, 2);
    run.time = id.sliced(9, 2) + ':' + id.sliced(11, 2) + ':' + id.sliced(13, 2);
    run.mode = records.fields[1].toByteArray();
    run.undoes = records.fields[2].toByteArray();
    quint64 device = 0;
    while (records.next()) {
        const std::vector<QByteArrayView> &fields = records.fields;
        switch (records.kind) {
        case 'D': {
            QByteArray folder(1, separator);
            for (const QByteArrayView name : fields) {
                folder += name;
                folder += separator;
            }
            run.enterFolder(folder);
            break;
        }
        case 'E': {
            const std::optional<quint64> up = compactNumberOf(fields[0]);
            run.enterFolderFrom(
                up && *up < quint64(1) << 31 ? qsizetype(*up) : -1, std::span(fields).subspan(1));
            break;
        }
        case 'L':
            break;
        case 'V':
            if (const std::optional<quint64> number = compactNumberOf(fields[0])) {
                device = *number;
            }
            break;
        default: {
            const QByteArrayView oldName = fields[0];
            const QByteArrayView inode = fields.back();
            const std::optional<quint64> number = compactNumberOf(inode);
            if (!inode.isEmpty() && !number) {
                ++run.implausible;
                break;
            }
            const std::optional<FileIdentity> identity = number
                ? std::optional<FileIdentity>(FileIdentity { device, *number })
                : std::nullopt;
            const Derived how = records.kind == 'K' ? Derived::Lower
                : records.kind == 'G'               ? Derived::Upper
                : records.kind == 'W'               ? Derived::WithoutBlanks
                                                    : Derived::None;
            run.addRow(
                oldName, how == Derived::None ? fields[1] : derivedName(oldName, how), identity);
            break;
        }
        }
    }
    return true;
}

// A journal of the earlier forms, a line of hex fields a record.
bool readEarlierForm(QByteArrayView text, JournalRun &run)
{
    if (const qsizetype end = text.indexOf('\0'); end >= 0) {
        text.truncate(end);
    }
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype end = text.indexOf('\n', from);
        if (end < 0) {
            break;
        }
        std::optional<StateLine> line = parseStateLine(text.sliced(from, end - from));
        from = end + 1;
        if (!line) {
            continue;
        }
        const std::vector<QByteArray> &fields = line->fields;
        if (line->kind == 'L' && run.date.isEmpty()
            && (fields.size() == 4 || (fields.size() == 5 && fields[4] == "2"))) {
            run.date = fields[0];
            run.time = fields[1];
            run.mode = fields[2];
            run.undoes = fields[3];
        } else if (line->kind == 'D' && fields.size() == 1) {
            run.enterFolder(fields[0]);
        } else if (line->kind == 'E') {
            bool isNumber = false;
            const qsizetype up = fields.empty() ? -1 : fields.front().toLongLong(&isNumber);
            std::vector<QByteArrayView> names(
                fields.begin() + (fields.empty() ? 0 : 1), fields.end());
            run.enterFolderFrom(isNumber ? up : -1, names);
        } else if (line->kind == 'U' && (fields.size() == 2 || fields.size() == 4)) {
            std::optional<FileIdentity> identity;
            if (fields.size() == 4) {
                const std::optional<quint64> device = numberOf(fields[2]);
                const std::optional<quint64> inode = numberOf(fields[3]);
                if (!device || !inode) {
                    ++run.implausible;
                    continue;
                }
                identity = FileIdentity { *device, *inode };
            }
            run.addRow(fields[0], fields[1], identity);
        }
    }
    return !run.date.isEmpty();
}

Result<JournalRun> readJournalIn(int folderFd, const QByteArray &id)
{
    bool earlierForm = false;
    posix::Descriptor fd;
    for (const char *suffix : { journalSuffix, earlierSuffix }) {
        const QByteArray name = id + suffix;
        fd.reset(::openat(
            folderFd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
        earlierForm = suffix == earlierSuffix;
        if (fd.valid() || errno != ENOENT) {
            break;
        }
    }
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
    text.reserve(qsizetype(st.st_size));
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
    if (!(earlierForm ? readEarlierForm(text, run) : readRecords(text, run))) {
        return Failure { FailureKind::Other, EPERM };
    }
    return run;
}

} // namespace

} // namespace tarvolin
