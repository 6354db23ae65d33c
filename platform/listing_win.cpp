#include "listing.h"

#include "listedentry.h"
#include "nativename.h"
#include "win.h"

#include <QList>

#include <algorithm>

namespace tarvolin {
namespace {

// A folder's entries with their attributes, "." and ".." left out. A drive's root that is gone
// (a mapped drive whose target went away) reports a missing path, and that is a device failure.
template <typename F> Status forEachEntry(const QByteArray &folder, F &&f)
{
    const std::wstring path = win::storePath(withTrailingSeparator(folder));
    WIN32_FIND_DATAW data;
    const win::FindHandle find(::FindFirstFileExW((path + L'*').c_str(), FindExInfoBasic, &data,
        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.valid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            // A root without entries has not even "." and "..".
            return {};
        }
        if (error == ERROR_PATH_NOT_FOUND && win::isRootPath(path)) {
            return Failure { FailureKind::DeviceUnavailable, int(error) };
        }
        return win::failureFromError(error);
    }
    do {
        const std::wstring_view name(data.cFileName);
        if (name != L"." && name != L"..") {
            f(win::fromWide(name), data.dwFileAttributes);
        }
    } while (::FindNextFileW(find.get(), &data));
    if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) {
        return win::failureFromError(error);
    }
    return {};
}

// The current folder of a drive ("C:"), which cmd.exe keeps for each drive; only the drive is
// handed to Win32, no name.
Result<QByteArray> currentFolderOfDrive(QByteArrayView drive)
{
    const std::wstring given = win::toWide(drive);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFullPathNameW(given.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (n == 0) {
            return win::lastFailure();
        }
        if (n < full.size()) {
            full.resize(n);
            return win::fromWide(full);
        }
        full.resize(n);
    }
}

// path as a full path, made from its names as they are written: a relative path goes under the
// current folder, "." folders go and each ".." takes the folder before it away. Win32's own
// making of full paths would also cut a trailing dot or blank off every name, so that a folder
// "Ordner." became its sibling "Ordner".
Result<QByteArray> fullPath(const QByteArray &path)
{
    QByteArray given = path;
    given.replace('/', '\\');
    if (given.startsWith("\\\\?\\UNC\\")) {
        given = "\\\\" + given.mid(8);
    } else if (given.startsWith("\\\\?\\")) {
        given.remove(0, 4);
    }
    const bool drive = given.size() >= 2 && given[1] == ':'
        && ((given[0] >= 'A' && given[0] <= 'Z') || (given[0] >= 'a' && given[0] <= 'z'));
    QByteArray full;
    if (drive && (given.size() == 2 || given[2] != '\\')) {
        Result<QByteArray> current = currentFolderOfDrive(given.left(2));
        if (!current) {
            return current;
        }
        full = withTrailingSeparator(std::move(current).value()) + given.mid(2);
    } else if (drive || given.startsWith("\\\\")) {
        full = given;
    } else {
        Result<QByteArray> current = currentWorkingFolder();
        if (!current) {
            return current;
        }
        // "\Homepage" is on the current folder's drive.
        full = given.startsWith('\\') ? current->left(2) + given
                                      : withTrailingSeparator(std::move(current).value()) + given;
    }
    const qsizetype root = win::fullRootLength(full);
    QByteArray resolved = full.left(root);
    std::vector<QByteArray> names;
    for (QByteArray &name : full.mid(root).split('\\')) {
        if (name == "..") {
            if (!names.empty()) {
                names.pop_back();
            }
        } else if (!name.isEmpty() && name != ".") {
            names.push_back(std::move(name));
        }
    }
    for (const QByteArray &name : names) {
        resolved += name + '\\';
    }
    return resolved;
}

} // namespace

Status readListedEntries(
    const QByteArray &folder, bool, const std::function<void(const ListedEntry &)> &take)
{
    return forEachEntry(folder, [&](const QByteArray &name, DWORD attributes) {
        ListedEntry listed;
        listed.name = name;
        listed.hidden = name.startsWith('.') || (attributes & FILE_ATTRIBUTE_HIDDEN);
        listed.folder = !listed.hidden && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        take(listed);
    });
}

Result<std::vector<QByteArray>> listNames(const QByteArray &folder)
{
    std::vector<QByteArray> names;
    const Status read
        = forEachEntry(folder, [&](QByteArray name, DWORD) { names.push_back(std::move(name)); });
    if (!read) {
        return read.failure();
    }
    std::sort(names.begin(), names.end());
    return names;
}

Result<QByteArray> currentWorkingFolder()
{
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetCurrentDirectoryW(DWORD(folder.size()), folder.data());
        if (n == 0) {
            return win::lastFailure();
        }
        if (n < folder.size()) {
            folder.resize(n);
            return win::fromWide(folder);
        }
        folder.resize(n);
    }
}

Result<QByteArray> absoluteFolder(const QByteArray &path)
{
    Result<QByteArray> full = fullPath(path);
    if (!full) {
        return full;
    }
    const QByteArray given = withTrailingSeparator(std::move(full).value());
    const std::wstring store = win::storePath(given);
    const DWORD attributes = ::GetFileAttributesW(store.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if ((error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND)
            && win::isRootPath(store)) {
            return Failure { FailureKind::DeviceUnavailable, int(error) };
        }
        return win::failureFromError(error);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return win::failureFromError(ERROR_DIRECTORY);
    }
    // As Linux resolves its links: so that the journal, the undo and the window name a folder
    // alike.
    return win::finalFolder(given);
}

} // namespace tarvolin
