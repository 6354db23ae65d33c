#include "walktree.h"

#include "listing.h"
#include "nativename.h"
#include "win.h"

namespace tarvolin {
namespace {

// The serial number of the volume that holds the folder at path, its junction or mount point not
// followed; nothing where it cannot be opened.
std::optional<DWORD> volumeOf(const QByteArray &path)
{
    const HANDLE folder = ::CreateFileW(win::storePath(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileInformationByHandle(folder, &info);
    ::CloseHandle(folder);
    if (!known) {
        return std::nullopt;
    }
    return info.dwVolumeSerialNumber;
}

class Walk
{
public:
    Walk(QByteArray root, DWORD volume, const FolderVisitor &visit, const FolderVisitor &leave)
        : m_root(std::move(root))
        , m_volume(volume)
        , m_visit(visit)
        , m_leave(leave)
    { }

    // Reads the folder at path below the root, shows it to visit, goes into its subfolders and
    // shows it to leave. Returns false where visit or leave ended the walk.
    bool enter(QByteArray path)
    {
        WalkedFolder folder;
        folder.path = std::move(path);
        if (const Status read = readFolder(folder); !read) {
            folder = failed(std::move(folder.path), read.failure());
        }
        if (!m_visit(folder)) {
            return false;
        }
        for (const QByteArray &name : folder.folders) {
            const QByteArray childPath = folder.path + name + separator;
            // A folder swapped for a junction since it was read is not entered.
            const std::wstring store = win::storePath(m_root + childPath);
            const std::optional<DWORD> volume = volumeOf(m_root + childPath);
            const DWORD attributes = ::GetFileAttributesW(store.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || !volume
                || win::isLinkAt(store) != std::optional(false)
                || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                const WalkedFolder unread = failed(childPath,
                    attributes == INVALID_FILE_ATTRIBUTES
                        ? win::lastFailure()
                        : win::failureFromError(ERROR_CANT_ACCESS_FILE));
                if (!m_visit(unread) || (m_leave && !m_leave(unread))) {
                    return false;
                }
                continue;
            }
            if (!enter(childPath)) {
                return false;
            }
        }
        return !m_leave || m_leave(folder);
    }

private:
    static WalkedFolder failed(QByteArray path, Failure failure)
    {
        WalkedFolder folder;
        folder.path = std::move(path);
        folder.failure = failure;
        return folder;
    }

    Status readFolder(WalkedFolder &folder) const
    {
        const std::wstring pattern = win::storePath(m_root + folder.path) + L'*';
        WIN32_FIND_DATAW data;
        const win::FindHandle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
            FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
        if (!find.valid()) {
            const DWORD error = ::GetLastError();
            // A root without entries has not even "." and "..".
            return error == ERROR_FILE_NOT_FOUND ? Status() : Status(win::failureFromError(error));
        }
        do {
            const std::wstring_view wide(data.cFileName);
            if (wide == L"." || wide == L"..") {
                continue;
            }
            QByteArray name = win::fromWide(wide);
            const DWORD attributes = data.dwFileAttributes;
            const bool hidden = name.startsWith('.')
                || (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                (name.startsWith('.') || (attributes & FILE_ATTRIBUTE_HIDDEN) ? folder.others
                                                                              : folder.files)
                    .push_back(std::move(name));
            } else if (hidden || win::isLink(data)
                || volumeOf(m_root + folder.path + name) != m_volume) {
                // A junction, a link to a folder or a mounted volume: another tree. A folder a
                // cloud drive keeps as a placeholder is walked as any other.
                folder.unentered.push_back(std::move(name));
            } else {
                folder.folders.push_back(std::move(name));
            }
        } while (::FindNextFileW(find.get(), &data));
        if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) {
            return win::failureFromError(error);
        }
        sortNames(folder.files);
        sortNames(folder.folders);
        return {};
    }

    QByteArray m_root;
    DWORD m_volume;
    const FolderVisitor &m_visit;
    const FolderVisitor &m_leave;
};

} // namespace

Status walkTree(const QByteArray &root, const FolderVisitor &visit, const FolderVisitor &leave)
{
    const QByteArray folder = withTrailingSeparator(root);
    const DWORD attributes = ::GetFileAttributesW(win::storePath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return win::lastFailure();
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return win::failureFromError(ERROR_DIRECTORY);
    }
    const std::optional<DWORD> volume = volumeOf(folder);
    if (!volume) {
        return win::lastFailure();
    }
    Walk walk(folder, *volume, visit, leave);
    walk.enter(QByteArray());
    return {};
}

} // namespace tarvolin
