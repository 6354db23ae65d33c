#include "filesystem.h"

#include "nativename.h"
#include "win.h"

#include <shlobj.h>

#include <array>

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

// Reserved device names: Win32 opens the device for them in any folder, extension or not.
bool isDeviceName(QByteArrayView name)
{
    QByteArray base
        = name.first(name.contains('.') ? name.indexOf('.') : name.size()).toByteArray().toUpper();
    while (base.endsWith(' ')) {
        base.chop(1);
    }
    static constexpr std::array<QByteArrayView, 4> plain { "CON", "PRN", "AUX", "NUL" };
    for (const QByteArrayView device : plain) {
        if (base == device) {
            return true;
        }
    }
    return base.size() == 4 && (base.startsWith("COM") || base.startsWith("LPT")) && base[3] >= '1'
        && base[3] <= '9';
}

// The spelling the store keeps for the entry path finds; empty where it finds none.
QByteArray storedSpelling(const QByteArray &path)
{
    WIN32_FIND_DATAW data;
    const win::FindHandle find(::FindFirstFileExW(
        win::storePath(path).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    return find.valid() ? win::fromWide(data.cFileName) : QByteArray();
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
    // A link or junction at the log's path is never followed: it could lead to any file of this
    // user. Others may delete or rename the log while it is open, as on any other file.
    const HANDLE file = ::CreateFileW(win::storePath(path).c_str(),
        FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return win::lastFailure();
    }
    AppendFile opened(SystemHandle(valueOf(file)), false);
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)) {
        return win::failureFromError(ERROR_INVALID_HANDLE);
    }
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
        return win::failureFromError(ERROR_CANT_ACCESS_FILE);
    }
    opened.m_device = info.dwVolumeSerialNumber;
    opened.m_inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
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
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileInformationByHandle(file, &info) && info.dwVolumeSerialNumber == m_device
        && ((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow) == m_inode;
}

Status AppendFile::append(QByteArrayView bytes)
{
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

Status AppendFile::close()
{
    if (!::CloseHandle(reinterpret_cast<HANDLE>(m_fd.release()))) {
        return win::lastFailure();
    }
    return {};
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
    Folder opened { SystemHandle() };
    opened.m_path = folder;
    return opened;
}

Status Folder::readEntries()
{
    return {};
}

// A name the store would hold but the rest of Windows would not reach as it is written: a
// trailing dot or blank, which Win32 cuts off, or a device name such as NUL. Such a file could
// not be opened, moved or deleted by other programs, so no rename makes one; one that has such a
// name already is reached exactly through the store path.
Status Folder::renameNoReplace(const QByteArray &from, const QByteArray &to, bool)
{
    if (to.endsWith('.') || to.endsWith(' ') || isDeviceName(to)) {
        return win::failureFromError(ERROR_INVALID_NAME);
    }
    // Without MOVEFILE_REPLACE_EXISTING the store refuses a taken name itself, also one of
    // another letter case.
    if (!::MoveFileExW(
            win::storePath(m_path + from).c_str(), win::storePath(m_path + to).c_str(), 0)) {
        return win::lastFailure();
    }
    return {};
}

Status Folder::rename(const QByteArray &oldName, const QByteArray &newName)
{
    if (oldName == newName) {
        return {};
    }
    if (!isPlainName(oldName) || !isPlainName(newName)) {
        return win::failureFromError(ERROR_INVALID_NAME);
    }
    if (const Status status = renameNoReplace(oldName, newName, false); !status) {
        return status;
    }
    // NTFS and FAT take a change of letter case alone in one step; Wine on a Linux folder takes
    // it as done without doing it, and there it takes two renames.
    if (storedSpelling(m_path + newName) == newName) {
        return {};
    }
    return renameThroughTemporary(oldName, newName);
}

Status Folder::renameThroughTemporary(const QByteArray &oldName, const QByteArray &newName)
{
    const QByteArray temporary = interruptedName(newName);
    if (const Status first = renameNoReplace(oldName, temporary, false); !first) {
        return first;
    }
    const Status second = renameNoReplace(temporary, newName, false);
    if (!second) {
        // Back under the old name, or left under one the next listing finishes.
        (void)renameNoReplace(temporary, oldName, false);
    }
    return second;
}

Result<QByteArray> Folder::finishInterrupted(const QByteArray &interrupted)
{
    const QByteArray target = nameAfterInterruption(interrupted);
    if (!isPlainName(interrupted) || !isPlainName(target)) {
        return win::failureFromError(ERROR_INVALID_NAME);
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
    return now;
}

Result<QByteArray> readWholeFile(const QByteArray &path)
{
    const HANDLE file = ::CreateFileW(win::storePath(path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return win::lastFailure();
    }
    const SystemHandle closer(valueOf(file));
    QByteArray content;
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        content.append(buffer, qsizetype(read));
    }
    if (const DWORD error = ::GetLastError(); read != 0 && error != ERROR_SUCCESS) {
        return win::failureFromError(error);
    }
    return content;
}

} // namespace tarvolin
