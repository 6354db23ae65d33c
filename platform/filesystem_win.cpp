#include "filesystem.h"

#include "casemapping.h"
#include "journal.h"
#include "listing.h"
#include "nativename.h"
#include "unfinishedrecord.h"
#include "win.h"

#include <shlobj.h>

#include <algorithm>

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

QByteArray knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    QByteArray folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) {
        folder = withTrailingSeparator(win::fromWide(path));
    }
    ::CoTaskMemFree(path);
    return folder;
}

bool startsWithIgnoringCase(QByteArrayView path, QByteArrayView prefix)
{
    if (prefix.isEmpty() || path.size() < prefix.size()) {
        return false;
    }
    const std::wstring a = win::toWide(path.first(prefix.size()));
    const std::wstring b = win::toWide(prefix);
    return ::CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE)
        == CSTR_EQUAL;
}

// The spelling the store keeps for the entry path finds; empty where it finds none.
QByteArray storedSpelling(const QByteArray &path)
{
    WIN32_FIND_DATAW data;
    const win::FindHandle find(::FindFirstFileExW(
        win::storePath(path).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    return find.valid() ? win::fromWide(data.cFileName) : QByteArray();
}

// The volume and file number of an open file: what identifies it, as device and inode do.
bool identify(HANDLE file, quint64 &volume, quint64 &index)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file, &info)) {
        return false;
    }
    volume = info.dwVolumeSerialNumber;
    index = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// The attributes of the entry at path itself, a link or junction not followed.
std::optional<DWORD> attributesAt(const QByteArray &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(win::storePath(path).c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    return data.dwFileAttributes;
}

// Whether someone other than this user may change which file a name in folder denotes, or that
// cannot be told (a volume without access lists).
bool othersMayWrite(const QByteArray &folder)
{
    return win::ownershipAt(folder, true) != win::Ownership::UsersAlone;
}

QByteArray folderOf(const QByteArray &path)
{
    return path.left(path.lastIndexOf(separator) + 1);
}

// Opens path by the rules for the log, whichever side opens it: a link or junction at the path
// is never followed (it could lead to any file of this user) and refused as untrusted, as another
// user's file is; anything but a file on a disk (a folder, a pipe, a device) is refused at once.
// Another reparse point, a cloud drive's placeholder say, is the file it stands for. private_:
// the file must be this user's alone (its owner the user, no one else allowed to change it),
// and one made is; that is asked where others may write the folder. create: a file is made where
// none is.
Result<SystemHandle> openByTheLogsRules(
    const QByteArray &path, DWORD access, bool private_, bool create, bool *created = nullptr)
{
    const std::wstring store = win::storePath(path);
    win::PrivateFile alone;
    SECURITY_ATTRIBUTES *security = private_ ? alone.attributes() : nullptr;
    if (private_) {
        access |= READ_CONTROL;
    }
    const auto open = [&](DWORD disposition, DWORD flags) {
        return ::CreateFileW(store.c_str(), access,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, security, disposition,
            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    };
    const HANDLE file = open(create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) {
        return win::lastFailure();
    }
    if (created) {
        *created = create && ::GetLastError() != ERROR_ALREADY_EXISTS;
    }
    SystemHandle opened(valueOf(file));
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::NotAFile };
    }
    if (private_) {
        switch (win::ownershipOf(file, false)) {
        case win::Ownership::UsersAlone:
            break;
        case win::Ownership::Others:
            return Failure { .kind = FailureKind::Other, .refusal = FailureReason::Untrusted };
        case win::Ownership::Unknown:
            return Failure { .kind = FailureKind::Other, .refusal = FailureReason::OwnerUnknown };
        }
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return opened;
    }
    if (win::isLink(file)) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::Untrusted };
    }
    // Opened again as itself, so that the store's filter gives its content; the same file, or
    // one put at the path since (a link, say) is refused.
    const HANDLE itself = open(OPEN_EXISTING, 0);
    if (itself == INVALID_HANDLE_VALUE) {
        return win::lastFailure();
    }
    SystemHandle reopened(valueOf(itself));
    BY_HANDLE_FILE_INFORMATION again;
    if (!::GetFileInformationByHandle(itself, &again)
        || again.dwVolumeSerialNumber != info.dwVolumeSerialNumber
        || again.nFileIndexHigh != info.nFileIndexHigh
        || again.nFileIndexLow != info.nFileIndexLow) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::Untrusted };
    }
    return reopened;
}

// A folder as the record and the journal name it: as the store names it, each name in its stored
// spelling, links and junctions resolved (win::finalFolder), made from the names as listed and
// never made anew by Win32, which would cut a trailing dot or blank off each of them. Where a
// folder on the way cannot be found, the path as it is given.
QByteArray recordedForm(const QByteArray &folder)
{
    Result<QByteArray> final = win::finalFolder(folder);
    return final ? std::move(final).value() : withTrailingSeparator(folder);
}

bool sameFolder(const QByteArray &a, const QByteArray &b)
{
    return equalIgnoringCase(a, b);
}

} // namespace

Result<QByteArray> programFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) {
            return win::lastFailure();
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    QByteArray folder = win::fromWide(path);
    if (folder.startsWith("\\\\?\\")) {
        folder.remove(0, 4);
    }
    folder.truncate(folder.lastIndexOf(separator) + 1);
    return withTrailingSeparator(folder);
}

bool fileExists(const QByteArray &path)
{
    const QByteArray name = path.mid(path.lastIndexOf(separator) + 1);
    const DWORD attributes = ::GetFileAttributesW(win::storePath(path).c_str());
    return !name.startsWith('.') && attributes != INVALID_FILE_ATTRIBUTES
        && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
}

bool canWriteIn(const QByteArray &folder)
{
    // Access lists, inherited rights and the read-only volume all say it at once when a file is
    // made; it goes again when its handle closes.
    const QByteArray probe = withTrailingSeparator(folder) + ".tarvolin-probe-"
        + QByteArray::number(quint64(::GetCurrentProcessId()));
    const HANDLE file
        = ::CreateFileW(win::storePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return true;
}

bool ownersKnownIn(const QByteArray &folder)
{
    return win::ownershipAt(folder, true) != win::Ownership::Unknown;
}

bool isSystemSoftwareFolder(QByteArrayView folder)
{
    const QByteArray path = withTrailingSeparator(folder.toByteArray());
    for (const GUID *id :
        { &FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_Windows }) {
        if (startsWithIgnoringCase(path, knownFolder(*id))) {
            return true;
        }
    }
    return false;
}

QByteArray userStateFolder()
{
    // The local one: the log names paths of this machine's drives, which roam nowhere.
    return knownFolder(FOLDERID_LocalAppData);
}

QString userStateFolderInText()
{
    return QStringLiteral("%LOCALAPPDATA%");
}

QString userStateFolderVariable()
{
    return QString();
}

Status createFolders(const QByteArray &folder)
{
    const QByteArray path = withTrailingSeparator(folder);
    for (qsizetype end = path.indexOf(separator, rootLength(path)); end >= 0;
         end = path.indexOf(separator, end + 1)) {
        if (!::CreateDirectoryW(win::storePath(path.left(end)).c_str(), nullptr)
            && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return win::lastFailure();
        }
    }
    return {};
}

// Windows offers no watch that costs less than looking the path up, so every row looks.
void PathWatch::watch(const QByteArray &, bool) { }

bool PathWatch::nothingHappened()
{
    return false;
}

Result<AppendFile> AppendFile::open(const QByteArray &path, PathWatch *watch)
{
    // Others may delete or rename the log while it is open, as on any other file.
    bool created = false;
    Result<SystemHandle> file = openByTheLogsRules(path,
        FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
        othersMayWrite(folderOf(path)), true, &created);
    if (!file) {
        return file.failure();
    }
    AppendFile opened(std::move(file).value(), false);
    opened.m_path = path;
    opened.m_created = created;
    if (!identify(handleOf(opened.m_fd), opened.m_device, opened.m_inode)) {
        return win::lastFailure();
    }
    opened.m_watch = watch;
    if (watch) {
        watch->watch(path, false);
    }
    return opened;
}

AppendFile::AppendFile(SystemHandle file, bool followsLinks)
    : m_fd(std::move(file))
    , m_followsLinks(followsLinks)
{ }

Result<QByteArray> AppendFile::lastBytes(qsizetype count) const
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handleOf(m_fd), &size)) {
        return win::lastFailure();
    }
    const qint64 start = std::max<qint64>(0, size.QuadPart - count);
    QByteArray bytes(qsizetype(size.QuadPart - start), Qt::Uninitialized);
    OVERLAPPED at = {};
    at.Offset = DWORD(start);
    at.OffsetHigh = DWORD(start >> 32);
    DWORD read = 0;
    if (!bytes.isEmpty()
        && !::ReadFile(handleOf(m_fd), bytes.data(), DWORD(bytes.size()), &read, &at)) {
        return win::lastFailure();
    }
    bytes.truncate(read);
    return bytes;
}

bool AppendFile::isStillAt(const QByteArray &path)
{
    const HANDLE file = ::CreateFileW(win::storePath(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const SystemHandle closer(valueOf(file));
    quint64 volume = 0;
    quint64 index = 0;
    return identify(file, volume, index) && volume == m_device && index == m_inode;
}

Status AppendFile::append(QByteArrayView bytes)
{
    m_lastSize = -1;
    LARGE_INTEGER before;
    if (!::GetFileSizeEx(handleOf(m_fd), &before)) {
        return win::lastFailure();
    }
    // Both offsets all ones: at the end of the file, wherever others have written meanwhile.
    OVERLAPPED atEnd = {};
    atEnd.Offset = 0xFFFFFFFF;
    atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    if (::WriteFile(handleOf(m_fd), bytes.data(), DWORD(bytes.size()), &written, &atEnd)
        && written == DWORD(bytes.size())) {
        // The handle's own position marks where these bytes end, for takeBackLast.
        LARGE_INTEGER end;
        if (::GetFileSizeEx(handleOf(m_fd), &end)
            && ::SetFilePointerEx(handleOf(m_fd), end, nullptr, FILE_BEGIN)) {
            m_lastSize = bytes.size();
        }
        return {};
    }
    const Failure failure
        = written == 0 ? win::lastFailure() : win::failureFromError(ERROR_DISK_FULL);
    if (written > 0) {
        FILE_END_OF_FILE_INFO end;
        end.EndOfFile = before;
        ::SetFileInformationByHandle(handleOf(m_fd), FileEndOfFileInfo, &end, sizeof end);
    }
    return failure;
}

Status AppendFile::takeBackLast()
{
    const qint64 size = std::exchange(m_lastSize, -1);
    LARGE_INTEGER end = {};
    LARGE_INTEGER now = {};
    if (size < 0 || !::SetFilePointerEx(handleOf(m_fd), {}, &end, FILE_CURRENT)
        || !::GetFileSizeEx(handleOf(m_fd), &now) || now.QuadPart != end.QuadPart
        || end.QuadPart < size) {
        return Failure { FailureKind::Other, 0 };
    }
    FILE_END_OF_FILE_INFO cut;
    cut.EndOfFile.QuadPart = end.QuadPart - size;
    if (!::SetFileInformationByHandle(handleOf(m_fd), FileEndOfFileInfo, &cut, sizeof cut)) {
        return win::lastFailure();
    }
    // Nothing left of a file this object made: it goes, as if it had never been made.
    if (m_created && end.QuadPart == size && isStillAt(m_path)
        && !::DeleteFileW(win::storePath(m_path).c_str())) {
        return win::lastFailure();
    }
    return {};
}

Status AppendFile::close()
{
    if (!::CloseHandle(reinterpret_cast<HANDLE>(m_fd.release()))) {
        return win::lastFailure();
    }
    return {};
}

// The record of unfinished steps, in the user's %LOCALAPPDATA%\tarvolin\. Locked for each step,
// so that another instance of the program neither overwrites the entry nor tidies it away while
// the step is under way; a killed program's lock goes with it. Windows needs no placeholders
// (MoveFileExW never replaces), so only interrupted names are recorded.
class UnfinishedRecord
{
public:
    // Adds entry before the step it is about; returns where to cut the record back to, or a
    // failure at FailureSite::Record where the entry could not be written: then the step must
    // not be taken.
    Result<qint64> add(const RecordEntry &entry)
    {
        if (!lock()) {
            return recordFailure(win::lastFailure());
        }
        LARGE_INTEGER end;
        const QByteArray line = entry.line();
        DWORD written = 0;
        if (!::GetFileSizeEx(handle(), &end) || !write(end.QuadPart, line, written)
            || written != DWORD(line.size())) {
            const Failure failure = recordFailure(win::lastFailure());
            truncate(end.QuadPart);
            unlock();
            return failure;
        }
        return qint64(end.QuadPart);
    }
    // After the step: the entry and everything after it go.
    void cutBack(qint64 mark)
    {
        truncate(mark);
        unlock();
    }
    // After a step that left its entry standing, for the next listing to finish.
    void keep(qint64) { unlock(); }

    bool lock()
    {
        if (!m_fd.valid() && !open()) {
            return false;
        }
        if (m_depth++ == 0) {
            OVERLAPPED whole = {};
            if (!::LockFileEx(handle(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
                --m_depth;
                return false;
            }
        }
        return true;
    }
    void unlock()
    {
        if (--m_depth == 0) {
            OVERLAPPED whole = {};
            ::UnlockFileEx(handle(), 0, MAXDWORD, MAXDWORD, &whole);
        }
    }
    // Only while locked.
    std::vector<RecordEntry> entries() const
    {
        QByteArray text;
        char buffer[4096];
        for (qint64 at = 0;;) {
            OVERLAPPED from = {};
            from.Offset = DWORD(at);
            from.OffsetHigh = DWORD(at >> 32);
            DWORD n = 0;
            if (!::ReadFile(handle(), buffer, sizeof buffer, &n, &from) || n == 0) {
                break;
            }
            text.append(buffer, qsizetype(n));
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
        DWORD written = 0;
        if (truncate(0) && !text.isEmpty()) {
            (void)write(0, text, written);
        }
    }

private:
    static Failure recordFailure(Failure failure)
    {
        failure.site = FailureSite::Record;
        return failure;
    }

    HANDLE handle() const { return handleOf(m_fd); }

    bool write(qint64 at, const QByteArray &bytes, DWORD &written)
    {
        OVERLAPPED to = {};
        to.Offset = DWORD(at);
        to.OffsetHigh = DWORD(at >> 32);
        return ::WriteFile(handle(), bytes.constData(), DWORD(bytes.size()), &written, &to);
    }

    bool truncate(qint64 size)
    {
        FILE_END_OF_FILE_INFO end;
        end.EndOfFile.QuadPart = size;
        return ::SetFileInformationByHandle(handle(), FileEndOfFileInfo, &end, sizeof end);
    }

    bool open()
    {
        if (m_triedOpen) {
            return false;
        }
        m_triedOpen = true;
        // Only in a state folder of the user's alone, as the journals.
        const QByteArray folder = recordFolder();
        if (folder.isEmpty() || !openProgramStateFolder(true)) {
            return false;
        }
        // The user's own, wherever it is: the next listing acts on its lines.
        Result<SystemHandle> file = openByTheLogsRules(folder + recordFileName,
            FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES, true, true);
        if (file) {
            m_fd = std::move(file).value();
        }
        return m_fd.valid();
    }

    SystemHandle m_fd;
    bool m_triedOpen = false;
    int m_depth = 0;
};

namespace {

bool entryExists(const QByteArray &path)
{
    return attributesAt(path).has_value();
}

} // namespace

LeftOvers leftOversIn(const QByteArray &folder)
{
    LeftOvers found;
    const QByteArray folderOfRecord = recordFolder();
    if (folderOfRecord.isEmpty()) {
        return found;
    }
    const Result<SystemHandle> record
        = openByTheLogsRules(folderOfRecord + recordFileName, FILE_READ_DATA, true, false);
    LARGE_INTEGER size;
    if (!record || !::GetFileSizeEx(handleOf(*record), &size) || size.QuadPart == 0) {
        return found;
    }
    QByteArray text;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(handleOf(*record), buffer, sizeof buffer, &n, nullptr) && n > 0) {
        text.append(buffer, qsizetype(n));
    }
    const QByteArray own = recordedForm(folder);
    for (const RecordEntry &entry : parseRecord(text)) {
        if (entry.kind == 'I' && sameFolder(entry.folder, own) && entryExists(own + entry.name)) {
            found.interrupted.push_back(entry.name);
        }
    }
    return found;
}

Result<Folder> Folder::open(const QByteArray &path)
{
    const QByteArray folder = withTrailingSeparator(path);
    const DWORD attributes = ::GetFileAttributesW(win::storePath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return win::lastFailure();
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return win::failureFromError(ERROR_DIRECTORY);
    }
    return Folder(SystemHandle(), recordedForm(folder));
}

// Windows reaches the folder by its path, where no link or junction lies on that path: one that
// is found there is refused.
Result<Folder> Folder::openWithoutLinks(const QByteArray &path, const Folder *inside)
{
    const QByteArray folder = withTrailingSeparator(path);
    qsizetype from = win::fullRootLength(folder);
    if (from == 0) {
        return Failure { FailureKind::Other, ERROR_BAD_PATHNAME, FailureSite::Path };
    }
    if (inside && folder.startsWith(inside->m_path)) {
        from = inside->m_path.size();
    }
    for (qsizetype end = folder.indexOf(separator, from); end >= 0;
         from = end + 1, end = folder.indexOf(separator, from)) {
        const std::optional<bool> link = win::isLinkAt(win::storePath(folder.left(end)));
        if (!link) {
            Failure failure = win::lastFailure();
            failure.site = FailureSite::Path;
            return failure;
        }
        if (*link) {
            return Failure { FailureKind::Other, ERROR_CANT_ACCESS_FILE, FailureSite::Path,
                FailureReason::LeadsThroughALink };
        }
    }
    return Folder(SystemHandle(), folder);
}

Result<std::vector<QByteArray>> Folder::entryNames() const
{
    return listNames(m_path);
}

bool Folder::isFileOrFolder(const QByteArray &name) const
{
    // A device name such as NUL has no file on a disk.
    const std::optional<DWORD> attributes = attributesAt(m_path + name);
    return attributes && !(*attributes & FILE_ATTRIBUTE_DEVICE)
        && win::isLinkAt(win::storePath(m_path + name)) == std::optional(false);
}

std::optional<FileIdentity> Folder::identityOf(const QByteArray &name)
{
    if (!m_numbersRead) {
        m_numbersRead = true;
        // One reading of the folder's entries costs less than a look at each file renamed. FAT
        // and exFAT number a file by where its entry lies, which a rename may move.
        // Through the folder's own handle where it has one.
        SystemHandle opened;
        if (!m_fd.valid()) {
            opened.reset(valueOf(::CreateFileW(win::storePath(m_path).c_str(), FILE_LIST_DIRECTORY,
                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
            if (!opened.valid()) {
                return std::nullopt;
            }
        }
        const HANDLE folder = handleOf(m_fd.valid() ? m_fd : opened);
        wchar_t system[MAX_PATH + 1] = {};
        BY_HANDLE_FILE_INFORMATION self;
        if (!::GetVolumeInformationByHandleW(
                folder, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1)
            || (std::wstring_view(system) != L"NTFS" && std::wstring_view(system) != L"ReFS")
            || !::GetFileInformationByHandle(folder, &self)) {
            return std::nullopt;
        }
        m_device = self.dwVolumeSerialNumber;
        alignas(FILE_ID_BOTH_DIR_INFO) char entries[64 * 1024];
        for (FILE_INFO_BY_HANDLE_CLASS part = FileIdBothDirectoryRestartInfo;
             ::GetFileInformationByHandleEx(folder, part, entries, sizeof entries);
             part = FileIdBothDirectoryInfo) {
            for (auto *entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(entries);;
                 entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(
                     reinterpret_cast<const char *>(entry) + entry->NextEntryOffset)) {
                m_numbers.add(win::fromWide(std::wstring_view(
                                  entry->FileName, entry->FileNameLength / sizeof(wchar_t))),
                    quint64(entry->FileId.QuadPart));
                if (entry->NextEntryOffset == 0) {
                    break;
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

// The folder the walk opened, held through a handle of its own: what is renamed in it is renamed
// there, wherever its path leads since.
Result<Folder> Folder::open(SystemHandle::Value handle, QByteArray path)
{
    if (handle == SystemHandle::none) {
        return open(path);
    }
    HANDLE own = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), reinterpret_cast<HANDLE>(handle),
            ::GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return win::lastFailure();
    }
    return Folder(SystemHandle(valueOf(own)), withTrailingSeparator(std::move(path)));
}

LeftOvers Folder::leftOvers() const
{
    return leftOversIn(m_path);
}

Folder::Folder(SystemHandle folder, QByteArray path)
    : m_fd(std::move(folder))
    , m_path(std::move(path))
    , m_record(std::make_unique<UnfinishedRecord>())
{
    // Every store refuses a taken name itself, in the one request of the rename.
    m_store.renamesNoReplace = true;
}

Folder::~Folder() = default;
Folder::Folder(Folder &&other) noexcept = default;
Folder &Folder::operator=(Folder &&other) noexcept = default;

Folder::Tidied Folder::tidyLeftOvers()
{
    Tidied tidied;
    if (!m_record->lock()) {
        return tidied;
    }
    std::vector<RecordEntry> kept;
    std::vector<QByteArray> interrupted;
    for (RecordEntry &entry : m_record->entries()) {
        if (sameFolder(entry.folder, m_path) && entry.kind == 'I') {
            if (!entryExists(m_path + entry.name)) {
                continue;
            }
            interrupted.push_back(entry.name);
        }
        kept.push_back(std::move(entry));
    }
    m_record->replace(kept);
    m_record->unlock();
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
            return entry.kind == 'I' && sameFolder(entry.folder, m_path)
                && std::find(done.begin(), done.end(), entry.name) != done.end();
        });
        m_record->replace(left);
        m_record->unlock();
    }
    return tidied;
}

Status Folder::readEntries()
{
    return {};
}

// A name that has a trailing dot or blank or a device's name already is reached exactly through
// the store path; Folder::rename makes none.
Status Folder::renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    // Through the folder's handle where it has one, never replacing: the store refuses a taken
    // name itself, also one of another letter case.
    if (m_fd.valid()) {
        const Result<SystemHandle> file
            = win::openIn(handleOf(m_fd), from, DELETE | FILE_READ_ATTRIBUTES, false);
        return file ? win::renameIn(handleOf(*file), handleOf(m_fd), to) : Status(file.failure());
    }
    // Without MOVEFILE_REPLACE_EXISTING, the same by the paths.
    const std::wstring source = win::storePath(m_path + from);
    const std::wstring target = win::storePath(m_path + to);
    if (!::MoveFileExW(source.c_str(), target.c_str(), 0)) {
        return win::lastFailure();
    }
    return {};
}

Status Folder::renameUnjournaled(
    const QByteArray &oldName, const QByteArray &newName, QByteArray *nowNamed)
{
    if (const Status status = renameNoReplace(oldName, newName); !status) {
        return status;
    }
    // NTFS and FAT take a change of letter case alone in one step; Wine on a Linux folder takes
    // it as done without doing it, and there it takes two renames.
    if (!equalIgnoringCase(oldName, newName) || spellingOf(newName) == newName) {
        return {};
    }
    // The new spelling found the file under its old one.
    m_store.ignoresCase = true;
    return renameThroughTemporary(oldName, newName, nowNamed);
}

QByteArray Folder::spellingOf(const QByteArray &name) const
{
    if (!m_fd.valid()) {
        return storedSpelling(m_path + name);
    }
    const Result<SystemHandle> entry
        = win::openIn(handleOf(m_fd), name, FILE_READ_ATTRIBUTES, false);
    return entry ? win::currentName(handleOf(*entry)) : QByteArray();
}

Status Folder::renameThroughTemporary(
    const QByteArray &oldName, const QByteArray &newName, QByteArray *nowNamed)
{
    // The record tells the next listing that a file under the interrupted name is the
    // program's own.
    const QByteArray temporary = interruptedName(newName);
    const Result<qint64> recorded = m_record->add({ 'I', m_path, temporary, {} });
    if (!recorded) {
        return recorded.failure();
    }
    const qint64 mark = *recorded;
    if (const Status first = renameNoReplace(oldName, temporary); !first) {
        m_record->cutBack(mark);
        return first;
    }
    reachMoment(RenameMoment::TemporaryNamed, newName);
    const Status status = renameNoReplace(temporary, newName);
    if (status) {
        m_record->cutBack(mark);
        return status;
    }
    // Back under the old name; where another file has taken that spelling, the file comes into
    // sight without the leading dot; where even that fails, it stays under the interrupted
    // name, which the next listing finishes.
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
    if (now != oldName && nowNamed) {
        *nowNamed = now;
    }
    return status;
}

Result<ReadFile> ReadFile::open(const QByteArray &path)
{
    Result<SystemHandle> opened = openByTheLogsRules(
        path, FILE_READ_DATA | FILE_READ_ATTRIBUTES, othersMayWrite(folderOf(path)), false);
    if (!opened) {
        return opened.failure();
    }
    ReadFile file;
    file.m_fd = std::move(opened).value();
    if (!identify(handleOf(file.m_fd), file.m_device, file.m_inode)) {
        return win::lastFailure();
    }
    return file;
}

Result<qint64> ReadFile::size() const
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handleOf(m_fd), &size)) {
        return win::lastFailure();
    }
    return qint64(size.QuadPart);
}

Result<QByteArray> ReadFile::read(qint64 offset, qsizetype count) const
{
    QByteArray bytes(count, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < count) {
        OVERLAPPED at = {};
        const qint64 from = offset + got;
        at.Offset = DWORD(from);
        at.OffsetHigh = DWORD(from >> 32);
        DWORD n = 0;
        if (!::ReadFile(handleOf(m_fd), bytes.data() + got, DWORD(count - got), &n, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            return win::lastFailure();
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
    const HANDLE file = ::CreateFileW(win::storePath(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const SystemHandle closer(valueOf(file));
    quint64 volume = 0;
    quint64 index = 0;
    return identify(file, volume, index) && volume == m_device && index == m_inode;
}

bool isFileOrFolderAt(const QByteArray &path)
{
    // A device name such as NUL has no attributes of a file on a disk.
    const std::optional<DWORD> attributes = attributesAt(path);
    return attributes && !(*attributes & FILE_ATTRIBUTE_DEVICE)
        && win::isLinkAt(win::storePath(path)) == std::optional(false);
}

} // namespace tarvolin
