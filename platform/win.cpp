/*
 * Wraps the Win32 and native NT calls that the Windows walk and file code use, turning names
 * between UTF-16 and WTF-8 and system errors into Failure values. One group works by path:
 * storePath prepares the string, and finalFolder looks up each part in turn, handing over to
 * resolvedPath at the first link. The other group (openIn, renameIn, currentName, forEachEntryIn)
 * works from open handles, as the tree walk does, so a folder swapped meanwhile cannot redirect
 * it. Win32 failures are read from the thread's last error, so that must happen before another
 * call can overwrite it.
 */
#include "win.h"

#include "nativename.h"

#include <winternl.h>

namespace tarvolin::win {

// Joins a surrogate pair into one character before encoding; a lone surrogate passes through
// unjoined and takes the three-byte form, so 0xD800 becomes ED A0 80.
QByteArray fromWide(std::wstring_view wide)
{
    QByteArray out;
    out.reserve(qsizetype(wide.size()));
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00
            && wide[i + 1] <= 0xDFFF) {
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low half is used up
            // here, hence the extra step of i.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(wide[i + 1]) - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out.append(char(c));
        } else if (c < 0x800) {
            out.append(char(0xC0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.append(char(0xE0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        } else {
            out.append(char(0xF0 | (c >> 18)));
            out.append(char(0x80 | ((c >> 12) & 0x3F)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {

// Decodes one WTF-8 sequence at bytes[i]; 0xFFFFFFFF where there is none. A surrogate pair
// written as two sequences is not WTF-8: fromWide writes such a pair as one character.
char32_t decodeAt(QByteArrayView bytes, qsizetype &i)
{
    // char may be signed, so bytes from 0x80 up would compare as negative without the cast.
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    int length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Leads C0 and C1 are left out above because they could only start overlong forms of
        // ASCII.
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0xFFFFFFFF;
    }
    // A sequence cut off by the end of the input is refused before any byte past the end is read.
    if (i + length > bytes.size()) {
        return 0xFFFFFFFF;
    }
    for (int k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) {
            return 0xFFFFFFFF;
        }
        c = (c << 6) | (at(i + k) & 0x3F);
    }
    // Smallest value each length may encode, indexed by length; it refuses overlong forms. E0 80
    // 80 decodes to 0, below 0x800, and fails. Surrogate values are let through, as lone ones are
    // valid here.
    const char32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (c < least[length] || c > 0x10FFFF) {
        return 0xFFFFFFFF;
    }
    // i moves only on success; after a failure it still points at the bad lead byte, and the
    // caller must step on or stop.
    i += length;
    return c;
}

bool isHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

bool isWtf8(QByteArrayView bytes)
{
    // Zero is no surrogate, so the first character can never complete a pair.
    char32_t previous = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const char32_t c = decodeAt(bytes, i);
        if (c == 0xFFFFFFFF || (isHighSurrogate(previous) && isLowSurrogate(c))) {
            return false;
        }
        previous = c;
    }
    return true;
}

std::wstring toWide(QByteArrayView bytes)
{
    std::wstring out;
    out.reserve(size_t(bytes.size()));
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t c = decodeAt(bytes, i);
        if (c == 0xFFFFFFFF) {
            // decodeAt left i where it was, so one byte is skipped here; without that the loop
            // would never end. Each undecodable byte thus gives its own U+FFFD.
            c = 0xFFFD;
            ++i;
        }
        if (c >= 0x10000) {
            // The reverse of fromWide's joining: 0x1F600 less 0x10000 is 0xF600, giving D83D and
            // DE00.
            out.push_back(wchar_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(wchar_t(c));
        }
    }
    return out;
}

std::wstring storePath(QByteArrayView path)
{
    std::wstring wide = toWide(path);
    // "\\?\" paths take no "/" for a separator.
    for (wchar_t &c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    // Must come before the test for a leading "\\", which a prefixed path would also pass and so
    // be prefixed twice.
    if (wide.starts_with(L"\\\\?\\")) {
        return wide;
    }
    // C:/a has become C:\a by now and is returned as \\?\C:\a. A drive-relative path such as C:a
    // fails the test and is returned without a prefix.
    if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') {
        return L"\\\\?\\" + wide;
    }
    // Both leading separators are dropped, as the prefix brings its own: \\srv\share turns into
    // \\?\UNC\srv\share.
    if (wide.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + wide.substr(2);
    }
    return wide;
}

bool isRootPath(const std::wstring &path)
{
    // Four units of prefix and three of drive, colon and separator make seven.
    return path.size() == 7 && path.starts_with(L"\\\\?\\") && path[5] == L':' && path[6] == L'\\';
}

Failure failureFromError(DWORD error)
{
    // Several system codes share a kind, so callers can branch on the kind while the number keeps
    // the exact cause.
    switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
        return Failure { FailureKind::AlreadyExists, int(error) };
    case ERROR_NOT_READY: // no medium in the drive
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_MEDIA_CHANGED:
    case ERROR_INVALID_DRIVE: // a drive letter that has gone
    case ERROR_DEV_NOT_EXIST: // a network drive whose server went away
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_DEVICE_NOT_CONNECTED: // a stick pulled
    case ERROR_DEVICE_REMOVED:
        return Failure { FailureKind::DeviceUnavailable, int(error) };
    default:
        return Failure { FailureKind::Other, int(error) };
    }
}

Failure lastFailure()
{
    return failureFromError(::GetLastError());
}

bool isLinkTag(DWORD tag)
{
    return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

bool isLink(const WIN32_FIND_DATAW &data)
{
    // The find data carry the reparse point's tag in their first reserved field.
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(data.dwReserved0);
}

bool isLink(HANDLE handle)
{
    // A failed query yields false, the same answer as for an entry that is no link.
    FILE_ATTRIBUTE_TAG_INFO info;
    return ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)
        && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(info.ReparseTag);
}

std::optional<bool> isLinkAt(const std::wstring &storePath)
{
    if (isRootPath(storePath)) {
        return false;
    }
    std::wstring path = storePath;
    while (path.size() > 7 && path.ends_with(L'\\')) {
        path.pop_back();
    }
    WIN32_FIND_DATAW data;
    const FindHandle find(::FindFirstFileExW(
        path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find.valid()) {
        return std::nullopt;
    }
    return isLink(data);
}

qsizetype fullRootLength(QByteArrayView path)
{
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
        return 3;
    }
    if (!path.startsWith("\\\\")) {
        return 0;
    }
    // For \\srv\share\x the separators lie at 5 and 11, so the root is 12 long. With no separator
    // after the share, the whole path counts as root.
    const qsizetype server = path.indexOf('\\', 2);
    const qsizetype share = server < 0 ? -1 : path.indexOf('\\', server + 1);
    return share < 0 ? path.size() : share + 1;
}

namespace {

// The system's own full path of the folder, links and junctions resolved.
Result<QByteArray> resolvedPath(const QByteArray &folder)
{
    // Opened without the reparse-point flag, so links are followed; FILE_FLAG_BACKUP_SEMANTICS is
    // what lets CreateFileW open a folder.
    const HANDLE handle = ::CreateFileW(storePath(folder).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastFailure();
    }
    std::wstring path(MAX_PATH, L'\0');
    DWORD n = 0;
    for (;;) {
        n = ::GetFinalPathNameByHandleW(
            handle, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        // On success n is the length without the terminator, hence below the buffer size; a buffer
        // too small gives the needed size with the terminator, and the loop tries again with that.
        if (n == 0 || n < path.size()) {
            break;
        }
        path.resize(n);
    }
    // Taken before CloseHandle, which could change the last error; it means something only where n
    // is 0.
    const Failure failure = lastFailure();
    ::CloseHandle(handle);
    if (n == 0) {
        return failure;
    }
    path.resize(n);
    QByteArray resolved = fromWide(path);
    if (resolved.startsWith("\\\\?\\UNC\\")) {
        // Eight characters of prefix go and two separators return: \\?\UNC\srv\share becomes
        // \\srv\share.
        resolved = "\\\\" + resolved.mid(8);
    } else if (resolved.startsWith("\\\\?\\")) {
        resolved.remove(0, 4);
    }
    return withTrailingSeparator(resolved);
}

} // namespace

Result<QByteArray> finalFolder(const QByteArray &path)
{
    // The loop below needs the closing separator: without it indexOf would give -1 for the last
    // name and from would fall back to 0.
    const QByteArray folder = withTrailingSeparator(path);
    const qsizetype root = fullRootLength(folder);
    QByteArray final = folder.left(root);
    if (root == 3 && final[0] >= 'a' && final[0] <= 'z') {
        final[0] = char(final[0] - 'a' + 'A');
    }
    for (qsizetype from = root; from < folder.size();) {
        const qsizetype end = folder.indexOf('\\', from);
        const QByteArray name = folder.sliced(from, end - from);
        from = end + 1;
        // Doubled separators give empty names, which add nothing to the path.
        if (name.isEmpty()) {
            continue;
        }
        WIN32_FIND_DATAW data;
        const FindHandle find(::FindFirstFileExW(storePath(final + name).c_str(), FindExInfoBasic,
            &data, FindExSearchNameMatch, nullptr, 0));
        if (!find.valid()) {
            return lastFailure();
        }
        // Only the system knows where a link leads; Wine makes none, and would lose a trailing
        // dot there.
        if (isLink(data)) {
            // Resolves the whole folder, not just the part reached so far, so the remaining names
            // need no lookup of their own.
            return resolvedPath(folder);
        }
        final += fromWide(data.cFileName) + '\\';
    }
    return final;
}

namespace {

// Goes through the Win32 codes so that native calls sort into the same failure kinds as the
// others.
Failure failureFromStatus(NTSTATUS status)
{
    return failureFromError(::RtlNtStatusToDosError(status));
}

} // namespace

Result<SystemHandle> openIn(HANDLE folder, QByteArrayView name, ACCESS_MASK access, bool folderOnly)
{
    // path.Buffer points into this string, so it must live until NtCreateFile returns. Lengths in
    // UNICODE_STRING are in bytes and need no terminator.
    std::wstring wide = toWide(name);
    UNICODE_STRING path;
    path.Buffer = wide.data();
    path.Length = USHORT(wide.size() * sizeof(wchar_t));
    path.MaximumLength = path.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &path, 0, folder, nullptr);
    IO_STATUS_BLOCK io;
    HANDLE opened = nullptr;
    constexpr ULONG openReparsePoint = 0x00200000; // FILE_OPEN_REPARSE_POINT
    // FILE_SYNCHRONOUS_IO_NONALERT requires SYNCHRONIZE access, so it is added to whatever the
    // caller asks for. FILE_OPEN opens existing entries and creates none.
    const NTSTATUS status = ::NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &io, nullptr,
        0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
        FILE_SYNCHRONOUS_IO_NONALERT | openReparsePoint | (folderOnly ? FILE_DIRECTORY_FILE : 0),
        nullptr, 0);
    // Error and warning statuses are negative as signed numbers; success and informational ones
    // are not.
    if (status < 0) {
        return failureFromStatus(status);
    }
    return SystemHandle(reinterpret_cast<SystemHandle::Value>(opened));
}

Status renameIn(HANDLE file, HANDLE folder, QByteArrayView name)
{
    const std::wstring wide = toWide(name);
    // The name follows the fixed part in the same block, so the buffer is sized for both.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + wide.size() * sizeof(wchar_t));
    auto *rename = reinterpret_cast<FILE_RENAME_INFORMATION *>(buffer.data());
    // A taken name then makes the call fail instead of overwriting the entry that holds it.
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = folder;
    rename->FileNameLength = ULONG(wide.size() * sizeof(wchar_t));
    std::copy(wide.begin(), wide.end(), rename->FileName);
    IO_STATUS_BLOCK io;
    const NTSTATUS status
        = ::NtSetInformationFile(file, &io, rename, ULONG(buffer.size()), FileRenameInformation);
    if (status < 0) {
        return failureFromStatus(status);
    }
    return {};
}

QByteArray currentName(HANDLE handle)
{
    // Room for the longest path NT allows, about 32767 units; it is kept on the heap because of
    // its size.
    std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    auto *info = reinterpret_cast<FILE_NAME_INFO *>(buffer.data());
    if (!::GetFileInformationByHandleEx(handle, FileNameInfo, info, DWORD(buffer.size()))) {
        return {};
    }
    const std::wstring_view path(info->FileName, info->FileNameLength / sizeof(wchar_t));
    // For \dir\a.txt this gives a.txt. Without a separator, npos + 1 wraps to 0 and the whole text
    // is taken.
    return fromWide(path.substr(path.find_last_of(L'\\') + 1));
}

Status forEachEntryIn(
    HANDLE folder, const std::function<void(QByteArray name, DWORD attributes, DWORD tag)> &f)
{
    // The system fills this with records read in place, so it needs their alignment.
    alignas(FILE_ID_BOTH_DIR_INFO) char entries[64 * 1024];
    // The first call restarts the listing, so a handle that was read before still yields all
    // entries; later calls carry on from there.
    for (FILE_INFO_BY_HANDLE_CLASS part = FileIdBothDirectoryRestartInfo;;
         part = FileIdBothDirectoryInfo) {
        if (!::GetFileInformationByHandleEx(folder, part, entries, sizeof entries)) {
            const DWORD error = ::GetLastError();
            // A drive's root without entries has not even "." and "..".
            return error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND
                ? Status()
                : Status(failureFromError(error));
        }
        // Records vary in length and are chained by byte offsets, hence the step through a char
        // pointer.
        for (auto *entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(entries);;
             entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(
                 reinterpret_cast<const char *>(entry) + entry->NextEntryOffset)) {
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                // A reparse point's tag stands where the extended attributes' size would.
                f(fromWide(name), entry->FileAttributes,
                    (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? entry->EaSize : 0);
            }
            // Zero marks the last record of this buffer, not of the folder; the outer loop then
            // asks for more until the system reports none.
            if (entry->NextEntryOffset == 0) {
                break;
            }
        }
    }
}

} // namespace tarvolin::win
