#include "journal.h"

#include "filesystem.h"
#include "journalfile.h"
#include "nativename.h"
#include "win.h"

#include <algorithm>
#include <array>
#include <cstdio>

// The journals in %LOCALAPPDATA%\tarvolin\Laeufe\, reached by their paths. A run holds its journal
// open without sharing its deletion, so that no other instance removes it while it is written.
namespace tarvolin {
namespace {

HANDLE handleOf(const SystemHandle &handle)
{
    return reinterpret_cast<HANDLE>(handle.get());
}

SystemHandle::Value valueOf(HANDLE handle)
{
    return reinterpret_cast<SystemHandle::Value>(handle);
}

Failure notTheUsersAlone()
{
    return Failure { FailureKind::Other, ERROR_ACCESS_DENIED, FailureSite::StateFolder };
}

// Whether the folder is the user's alone, as openProgramStateFolder asks it: owned by the user,
// no one but the user, the system and the administrators may change its entries, and no link
// or junction (the user's own state folder may be where the system put it).
Status checkOwnFolder(const QByteArray &folder, bool linkAllowed)
{
    const std::wstring store = win::storePath(folder);
    const std::optional<bool> link = win::isLinkAt(store);
    if (!link && ::GetFileAttributesW(store.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return win::lastFailure();
    }
    if ((link.value_or(false) && !linkAllowed)
        || win::ownershipAt(folder, true) != win::Ownership::UsersAlone) {
        return notTheUsersAlone();
    }
    return {};
}

// The folder of the program's own at folder, made for this user alone where create is set and it
// is missing, and only where it is the user's alone.
Status ownFolder(const QByteArray &folder, bool create)
{
    if (create) {
        win::PrivateFile alone;
        if (!::CreateDirectoryW(win::storePath(folder).c_str(), alone.attributes())
            && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return win::lastFailure();
        }
    }
    return checkOwnFolder(folder, false);
}

QByteArray journalFolder()
{
    return programStateFolder() + journalFolderName + separator;
}

Status openJournalFolder(bool create)
{
    if (const Result<SystemHandle> state = openProgramStateFolder(create); !state) {
        return state.failure();
    }
    return ownFolder(journalFolder(), create);
}

std::vector<QByteArray> journalNamesIn(const QByteArray &folder)
{
    std::vector<QByteArray> names;
    WIN32_FIND_DATAW data;
    const win::FindHandle find(::FindFirstFileExW((win::storePath(folder) + L'*').c_str(),
        FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find.valid()) {
        return names;
    }
    do {
        QByteArray name = win::fromWide(data.cFileName);
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && isJournalName(name)) {
            names.push_back(std::move(name));
        }
    } while (::FindNextFileW(find.get(), &data));
    std::sort(names.begin(), names.end(),
        [](const QByteArray &a, const QByteArray &b) { return journalStem(a) < journalStem(b); });
    return names;
}

// Writes the bytes at offset, whole.
bool writeAt(HANDLE file, qint64 offset, const char *bytes, qint64 count)
{
    while (count > 0) {
        OVERLAPPED at = {};
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
        DWORD written = 0;
        if (!::WriteFile(
                file, bytes, DWORD(std::min<qint64>(count, largestJournalPart)), &written, &at)
            || written == 0) {
            return false;
        }
        bytes += written;
        offset += written;
        count -= written;
    }
    return true;
}

bool setSize(HANDLE file, qint64 size)
{
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = size;
    return ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
}

// The zeros that parts and cut-back lines are written with.
const std::array<char, largestJournalPart> &zeros()
{
    static const std::array<char, largestJournalPart> none {};
    return none;
}

} // namespace

Result<SystemHandle> openProgramStateFolder(bool create)
{
    const QByteArray user = userStateFolder();
    if (user.isEmpty()) {
        return win::failureFromError(ERROR_PATH_NOT_FOUND);
    }
    if (const Status own = checkOwnFolder(user, true); !own) {
        return own.failure();
    }
    if (const Status own = ownFolder(programStateFolder(), create); !own) {
        return own.failure();
    }
    return SystemHandle();
}

Status checkProgramStateFolder()
{
    const Status journals = openJournalFolder(false);
    if (!journals && journals.failure().site == FailureSite::StateFolder) {
        return journals;
    }
    return {};
}

struct JournalFile::State
{
    ~State()
    {
        if (file.valid() && !removed) {
            setSize(handleOf(file), size);
        }
    }

    // Whether the journal at path renamed anything: a row comes within its first lines. Read
    // with every sharing allowed, so that a run's own open is not in the way.
    static bool renamedSomething(const QByteArray &path)
    {
        const HANDLE journal = ::CreateFileW(win::storePath(path).c_str(), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (journal == INVALID_HANDLE_VALUE) {
            return false;
        }
        const SystemHandle closer(valueOf(journal));
        QByteArray text;
        char buffer[16384];
        DWORD n = 0;
        const bool earlierForm = path.endsWith(earlierJournalSuffix);
        while (::ReadFile(journal, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            text.append(buffer, qsizetype(n));
            if (const std::optional<bool> holds = holdsARow(text, earlierForm)) {
                return *holds;
            }
        }
        return holdsARow(text, earlierForm).value_or(false);
    }

    // The journal's size, 0 where it cannot be read.
    static qint64 sizeOf(const QByteArray &path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!::GetFileAttributesExW(win::storePath(path).c_str(), GetFileExInfoStandard, &data)) {
            return 0;
        }
        return (qint64(data.nFileSizeHigh) << 32) | qint64(data.nFileSizeLow);
    }

    // Of the journals that renamed something, the newest journalsKept go on being kept, the new
    // run's among them, as long as they take no more than journalsKeptBytes together; the newest
    // is kept however large. The older ones go, from the oldest on, with those that renamed
    // nothing, but never those of runs still under way: the system refuses to delete a journal
    // that its run holds.
    static void prune(const QByteArray &folder)
    {
        const std::vector<QByteArray> names = journalNamesIn(folder);
        std::vector<qint64> sizes;
        qint64 total = 0;
        for (const QByteArray &name : names) {
            sizes.push_back(sizeOf(folder + name));
            total += sizes.back();
        }
        if (names.size() < size_t(journalsKept) && total <= journalsKeptBytes) {
            return;
        }
        int kept = 1;
        qint64 bytes = 0;
        bool full = false;
        for (size_t k = names.size(); k-- > 0;) {
            const QByteArray path = folder + names[k];
            if (!full && renamedSomething(path)) {
                // Once one is too many, every older one is too.
                full = kept > 1 && (kept >= journalsKept || bytes + sizes[k] > journalsKeptBytes);
                if (!full) {
                    ++kept;
                    bytes += sizes[k];
                    continue;
                }
            }
            ::DeleteFileW(win::storePath(path).c_str());
        }
    }

    bool grow(qint64 needed)
    {
        const qint64 grown = journalCapacity(capacity, needed);
        for (qint64 at = capacity; at < grown;) {
            const qint64 part = std::min(grown - at, largestJournalPart);
            if (!writeAt(handleOf(file), at, zeros().data(), part)) {
                const DWORD error = ::GetLastError();
                setSize(handleOf(file), capacity);
                ::SetLastError(error);
                return false;
            }
            at += part;
        }
        capacity = grown;
        return true;
    }

    QByteArray folder;
    QByteArray name;
    SystemHandle file;
    // Each line goes out with a write of its own: once written it is in the system's cache.
    QByteArray line;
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
    if (const Status folder = openJournalFolder(true); !folder) {
        return folder.failure();
    }
    auto state = std::make_unique<State>();
    state->folder = journalFolder();
    State::prune(state->folder);
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    FILETIME localNow;
    SYSTEMTIME local;
    if (!::FileTimeToLocalFileTime(&now, &localNow) || !::FileTimeToSystemTime(&localNow, &local)) {
        return win::lastFailure();
    }
    // The hundreds of nanoseconds since the second began, as nanoseconds.
    const quint64 ticks = (quint64(localNow.dwHighDateTime) << 32) | localNow.dwLowDateTime;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04u%02u%02u-%02u%02u%02u-%09llu", unsigned(local.wYear),
        unsigned(local.wMonth), unsigned(local.wDay), unsigned(local.wHour),
        unsigned(local.wMinute), unsigned(local.wSecond),
        static_cast<unsigned long long>(ticks % 10000000 * 100));
    win::PrivateFile alone;
    for (int attempt = 0; attempt < 100 && !state->file.valid(); ++attempt) {
        state->name = QByteArray(stamp) + '-' + QByteArray::number(quint64(::GetCurrentProcessId()))
            + '-' + QByteArray::number(attempt) + journalSuffix;
        const HANDLE file = ::CreateFileW(win::storePath(state->folder + state->name).c_str(),
            GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, alone.attributes(), CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            state->file.reset(valueOf(file));
        } else if (::GetLastError() != ERROR_FILE_EXISTS) {
            return win::lastFailure();
        }
    }
    if (!state->file.valid()) {
        return win::failureFromError(ERROR_FILE_EXISTS);
    }
    char day[16];
    char moment[16];
    std::snprintf(day, sizeof day, "%04u-%02u-%02u", unsigned(local.wYear), unsigned(local.wMonth),
        unsigned(local.wDay));
    std::snprintf(moment, sizeof moment, "%02u:%02u:%02u", unsigned(local.wHour),
        unsigned(local.wMinute), unsigned(local.wSecond));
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
    if (file.size + length + slack > file.capacity && !file.grow(file.size + length + slack)) {
        return win::lastFailure();
    }
    file.line.resize(length);
    writeRecord(file.line.data(), pieces);
    if (!writeAt(handleOf(file.file), file.size, file.line.constData(), length)) {
        const Failure failure = win::lastFailure();
        // Part of a line, without its line end, reads as no line.
        writeAt(handleOf(file.file), file.size, zeros().data(), length);
        return failure;
    }
    const qint64 mark = file.size;
    file.size += length;
    return mark;
}

void JournalFile::cutBack(qint64 mark)
{
    State &file = *m_state;
    if (mark >= 0 && mark <= file.size) {
        // Within the file's parts, which the zeros had taken already.
        writeAt(handleOf(file.file), mark, zeros().data(), file.size - mark);
        file.size = mark;
    }
}

void JournalFile::remove()
{
    FILE_DISPOSITION_INFO gone { TRUE };
    m_state->removed = ::SetFileInformationByHandle(
        handleOf(m_state->file), FileDispositionInfo, &gone, sizeof gone);
}

std::vector<QByteArray> journalNames()
{
    return openJournalFolder(false) ? journalNamesIn(journalFolder()) : std::vector<QByteArray>();
}

Result<QByteArray> journalText(const QByteArray &name)
{
    if (const Status folder = openJournalFolder(false); !folder) {
        return folder.failure();
    }
    const HANDLE file = ::CreateFileW(win::storePath(journalFolder() + name).c_str(),
        GENERIC_READ | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return win::lastFailure();
    }
    const SystemHandle closer(valueOf(file));
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || win::isLink(file)
        || win::ownershipOf(file, false) != win::Ownership::UsersAlone) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::Untrusted };
    }
    QByteArray text;
    char buffer[65536];
    DWORD n = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        text.append(buffer, qsizetype(n));
    }
    return text;
}

} // namespace tarvolin
