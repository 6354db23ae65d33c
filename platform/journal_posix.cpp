#include "journal.h"

#include "filesystem.h"
#include "nativename.h"
#include "posix.h"

#include <dirent.h>
#include <fcntl.h>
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

#include <QList>

namespace tarvolin {
namespace {

constexpr char journalFolderName[] = "Laeufe/";
constexpr char journalSuffix[] = ".txt";
// The file grows in parts, each written as zeros first, so that a full disk shows as a failed
// write and never as a fault in a copy to the mapping. The first part holds a run of a few hundred
// files; each next one doubles the file, up to a mebibyte a part.
constexpr qint64 firstPart = qint64(64) << 10;
constexpr qint64 largestPart = qint64(1) << 20;
// The zeros of a part come from one page, given as often as the part needs it.
constexpr qint64 zeroPage = 4096;

QByteArray journalFolder()
{
    const QByteArray state = programStateFolder();
    return state.isEmpty() ? QByteArray() : state + journalFolderName;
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

posix::Descriptor openFolder(const QByteArray &folder)
{
    return posix::Descriptor(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

bool plausibleFolder(const QByteArray &folder)
{
    if (!folder.startsWith('/') || !folder.endsWith('/') || folder.contains('\0')) {
        return false;
    }
    const QByteArray inner = folder.mid(1).chopped(1);
    if (inner.isEmpty()) {
        return folder == "/";
    }
    const QList<QByteArray> parts = inner.split('/');
    return std::all_of(
        parts.begin(), parts.end(), [](const QByteArray &part) { return isPlainName(part); });
}

} // namespace

class RunJournal::File
{
public:
    ~File()
    {
        if (m_map) {
            ::munmap(m_map, size_t(m_mapped));
        }
        if (m_fd.valid()) {
            [[maybe_unused]] const int cut = ::ftruncate(m_fd.get(), off_t(m_size));
        }
    }

    static std::unique_ptr<File> make(const QByteArray &mode, const QByteArray &undoes)
    {
        const QByteArray folder = journalFolder();
        if (folder.isEmpty()) {
            return nullptr;
        }
        // The folder is made only the first time: looking for it is one call, making it one a
        // folder of its path.
        posix::Descriptor folderFd = openFolder(folder);
        if (!folderFd.valid() && errno == ENOENT && createFolders(folder)) {
            folderFd = openFolder(folder);
        }
        if (!folderFd.valid()) {
            return nullptr;
        }
        std::vector<QByteArray> old = journalNames(folderFd.get());
        // The journals beyond the kept ones go, but those of runs still under way.
        for (size_t k = 0; k + journalsKept <= old.size(); ++k) {
            if (!inUse(folderFd.get(), old[k])) {
                ::unlinkat(folderFd.get(), old[k].constData(), 0);
            }
        }
        struct timespec now
        {
        };
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::tm local {};
        ::localtime_r(&now.tv_sec, &local);
        char stamp[48];
        const size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        std::snprintf(stamp + length, sizeof stamp - length, "-%09ld", long(now.tv_nsec));
        auto file = std::make_unique<File>();
        bool named = false;
        for (int attempt = 0; attempt < 100 && !named; ++attempt) {
            file->m_name = QByteArray(stamp) + '-' + QByteArray::number(::getpid()) + '-'
                + QByteArray::number(attempt) + journalSuffix;
            file->m_fd.reset(::openat(folderFd.get(), file->m_name.constData(),
                O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
            // Held for the run, so that no other instance removes it while it is written.
            named = file->m_fd.valid() && ::flock(file->m_fd.get(), LOCK_EX | LOCK_NB) == 0;
            if (!named && errno != EEXIST) {
                return nullptr;
            }
        }
        char date[16];
        char time[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &local);
        std::strftime(time, sizeof time, "%H:%M:%S", &local);
        if (!named || file->add('L', { date, time, mode, undoes }) < 0) {
            return nullptr;
        }
        return file;
    }

    // Writes the line as stateLine makes it, straight into the mapping: a row costs no
    // allocation.
    qint64 add(char kind, std::initializer_list<QByteArrayView> fields)
    {
        qint64 length = 2;
        for (const QByteArrayView field : fields) {
            length += 1 + 2 * field.size();
        }
        if (m_size + length > m_capacity && !grow(m_size + length)) {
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
        *out = '\n';
        m_size += length;
        return mark;
    }

    void cutBack(qint64 mark)
    {
        if (mark >= 0 && mark <= m_size) {
            std::memset(static_cast<char *>(m_map) + mark, 0, size_t(m_size - mark));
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

    // Whether a run still writes the journal: it holds its lock.
    static bool inUse(int folderFd, const QByteArray &name)
    {
        const posix::Descriptor fd = openJournal(folderFd, name);
        return fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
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
            if (::pwritev(m_fd.get(), pages.data(), int(part / zeroPage), off_t(at)) != part) {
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

    posix::Descriptor m_fd;
    void *m_map = nullptr;
    qint64 m_mapped = 0;
    qint64 m_capacity = 0; // the file's size
    qint64 m_size = 0;
};

RunJournal::RunJournal(QByteArray mode, QByteArray undoes)
    : m_mode(std::move(mode))
    , m_undoes(std::move(undoes))
{ }

RunJournal::~RunJournal() = default;

qint64 RunJournal::add(QByteArrayView folder, QByteArrayView oldName, QByteArrayView newName)
{
    if (!m_file) {
        if (m_triedOpen) {
            return -1;
        }
        m_triedOpen = true;
        m_file = File::make(m_mode, m_undoes);
        if (!m_file) {
            return -1;
        }
    }
    // The folder goes in once for all the renames in it that follow.
    if (folder != m_file->m_folder) {
        if (m_file->add('D', { folder }) < 0) {
            return -1;
        }
        m_file->m_folder = folder.toByteArray();
    }
    return m_file->add('U', { oldName, newName });
}

bool RunJournal::keepsPages()
{
    return true;
}

bool RunJournal::addPage(const JournalPage &page)
{
    if (!m_file) {
        if (m_triedOpen) {
            return false;
        }
        m_triedOpen = true;
        m_file = File::make(m_mode, m_undoes);
        if (!m_file) {
            return false;
        }
    }
    // Pages are mostly text: kept compressed.
    return m_file->add('S',
               { page.folder, page.name, page.temporary, page.newHash,
                   QByteArray::number(page.newSize),
                   page.oldCompressed.isEmpty() ? qCompress(page.oldContent) : page.oldCompressed })
        >= 0;
}

void RunJournal::cutBack(qint64 mark)
{
    if (m_file) {
        m_file->cutBack(mark);
    }
}

QByteArray RunJournal::id() const
{
    return m_file ? m_file->m_name.chopped(qsizetype(sizeof journalSuffix) - 1) : QByteArray();
}

Result<JournalRun> readJournal(const QByteArray &id)
{
    const QByteArray name = id + journalSuffix;
    const QByteArray folder = journalFolder();
    if (folder.isEmpty() || !isJournalName(name)) {
        return Failure { FailureKind::Other, ENOENT };
    }
    const posix::Descriptor fd(::open(
        (folder + name).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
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
    for (StateLine &line : parseStateLines(text)) {
        if (line.kind == 'L' && line.fields.size() == 4 && run.date.isEmpty()) {
            run.date = line.fields[0];
            run.time = line.fields[1];
            run.mode = line.fields[2];
            run.undoes = line.fields[3];
        } else if (line.kind == 'D' && line.fields.size() == 1) {
            rowFolder = std::move(line.fields[0]);
        } else if (line.kind == 'S' && line.fields.size() == 6) {
            bool sized = false;
            JournalPage page { std::move(line.fields[0]), std::move(line.fields[1]),
                std::move(line.fields[2]), std::move(line.fields[3]),
                line.fields[4].toLongLong(&sized), qUncompress(line.fields[5]), {} };
            if (plausibleFolder(page.folder) && isPlainName(page.name)
                && isPlainName(page.temporary) && page.newHash.size() == 32 && sized
                && !page.oldContent.isEmpty()) {
                run.pages.push_back(std::move(page));
            } else {
                ++run.implausible;
            }
        } else if (line.kind == 'U' && line.fields.size() == 2) {
            JournalRow row { rowFolder, std::move(line.fields[0]), std::move(line.fields[1]) };
            if (plausibleFolder(row.folder) && isPlainName(row.oldName) && isPlainName(row.newName)
                && row.oldName != row.newName) {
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

std::vector<JournalRun> recentRuns()
{
    std::vector<JournalRun> runs;
    const QByteArray folder = journalFolder();
    if (folder.isEmpty()) {
        return runs;
    }
    std::vector<QByteArray> names = journalNames(openFolder(folder).get());
    std::reverse(names.begin(), names.end());
    for (const QByteArray &name : names) {
        if (Result<JournalRun> run
            = readJournal(name.chopped(qsizetype(sizeof journalSuffix) - 1))) {
            runs.push_back(std::move(run).value());
        }
    }
    return runs;
}

} // namespace tarvolin
