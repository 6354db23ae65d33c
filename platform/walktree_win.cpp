#include "walktree.h"

#include "listing.h"
#include "nativename.h"
#include "win.h"

namespace tarvolin {
namespace {

HANDLE handleOf(const SystemHandle &handle)
{
    return reinterpret_cast<HANDLE>(handle.get());
}

// What a folder of the walk is opened with: its entries listed, what lies in it opened from it.
constexpr ACCESS_MASK folderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// The serial number of the volume that holds the folder open at handle.
std::optional<DWORD> volumeOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    return info.dwVolumeSerialNumber;
}

class Walk
{
public:
    Walk(DWORD volume, const FolderVisitor &visit, const FolderVisitor &leave)
        : m_volume(volume)
        , m_visit(visit)
        , m_leave(leave)
    { }

    // Reads the folder open at handle, whose path below the root m_path holds, shows it to visit,
    // goes into its subfolders and shows it to leave. Returns false where visit or leave ended the
    // walk. The folder's own copy of its path is given up while its subfolders are walked, so that
    // a deep tree holds one path, not one for each folder on the way down.
    bool enter(HANDLE handle)
    {
        WalkedFolder folder;
        folder.path = m_path;
        if (const Status read = readFolder(handle, folder); !read) {
            folder = failed(m_path, read.failure());
        }
        folder.handle = reinterpret_cast<SystemHandle::Value>(handle);
        if (!m_visit(folder)) {
            return false;
        }
        folder.path = QByteArray();
        const qsizetype depth = m_path.size();
        for (const QByteArray &name : folder.folders) {
            m_path.append(name).append(separator);
            const bool goOn = enterChild(handle, name);
            m_path.truncate(depth);
            if (!goOn) {
                return false;
            }
        }
        folder.path = m_path;
        return !m_leave || m_leave(folder);
    }

private:
    // Opened from its folder, a link or junction not followed: a folder swapped for a junction
    // since it was read is not entered, and neither is one on another volume.
    Result<SystemHandle> openChild(HANDLE handle, const QByteArray &name) const
    {
        Result<SystemHandle> child = win::openIn(handle, name, folderAccess, true);
        if (!child) {
            return child;
        }
        if (win::isLink(handleOf(*child)) || volumeOf(handleOf(*child)) != m_volume) {
            return win::failureFromError(ERROR_CANT_ACCESS_FILE);
        }
        return child;
    }

    bool enterChild(HANDLE handle, const QByteArray &name)
    {
        const Result<SystemHandle> child = openChild(handle, name);
        if (!child) {
            const WalkedFolder unread = failed(m_path, child.failure());
            return m_visit(unread) && (!m_leave || m_leave(unread));
        }
        return enter(handleOf(*child));
    }

    static WalkedFolder failed(QByteArray path, Failure failure)
    {
        WalkedFolder folder;
        folder.path = std::move(path);
        folder.failure = failure;
        return folder;
    }

    Status readFolder(HANDLE handle, WalkedFolder &folder) const
    {
        const Status read
            = win::forEachEntryIn(handle, [&](QByteArray name, DWORD attributes, DWORD tag) {
                  const bool hidden = name.startsWith('.')
                      || (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
                  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                      (name.startsWith('.') || (attributes & FILE_ATTRIBUTE_HIDDEN) ? folder.others
                                                                                    : folder.files)
                          .push_back(std::move(name));
                  } else if (hidden
                      || ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && win::isLinkTag(tag))
                      || !openChild(handle, name)) {
                      // A junction, a link to a folder or a mounted volume: another tree. A folder
                      // a cloud drive keeps as a placeholder is walked as any other.
                      folder.unentered.push_back(std::move(name));
                  } else {
                      folder.folders.push_back(std::move(name));
                  }
              });
        if (!read) {
            return read;
        }
        sortNames(folder.files);
        sortNames(folder.folders);
        return {};
    }

    DWORD m_volume;
    const FolderVisitor &m_visit;
    const FolderVisitor &m_leave;
    // The path below the root of the folder in hand.
    QByteArray m_path;
};

} // namespace

Status walkTree(const QByteArray &root, const FolderVisitor &visit, const FolderVisitor &leave)
{
    const HANDLE handle = ::CreateFileW(win::storePath(withTrailingSeparator(root)).c_str(),
        folderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return win::lastFailure();
    }
    const SystemHandle folder(reinterpret_cast<SystemHandle::Value>(handle));
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) {
        return win::lastFailure();
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return win::failureFromError(ERROR_DIRECTORY);
    }
    Walk walk(info.dwVolumeSerialNumber, visit, leave);
    walk.enter(handle);
    return {};
}

} // namespace tarvolin
