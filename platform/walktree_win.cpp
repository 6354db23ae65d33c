#include "walkstep.h"

#include "nativename.h"
#include "win.h"

namespace tarvolin {
namespace {

HANDLE handleOf(SystemHandle::Value handle)
{
    return reinterpret_cast<HANDLE>(handle);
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

} // namespace

Result<std::pair<SystemHandle, WalkStore>> openWalkRoot(const QByteArray &root)
{
    const HANDLE handle = ::CreateFileW(win::storePath(withTrailingSeparator(root)).c_str(),
        folderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return win::lastFailure();
    }
    SystemHandle folder(reinterpret_cast<SystemHandle::Value>(handle));
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) {
        return win::lastFailure();
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return win::failureFromError(ERROR_DIRECTORY);
    }
    return std::pair { std::move(folder), WalkStore { info.dwVolumeSerialNumber, std::nullopt } };
}

// Opened from its folder, a link or junction not followed: a folder swapped for a junction
// since it was read is not entered, and neither is one on another volume.
Result<SystemHandle> openWalkChild(
    SystemHandle::Value parent, const QByteArray &name, const WalkStore &store)
{
    Result<SystemHandle> child = win::openIn(handleOf(parent), name, folderAccess, true);
    if (!child) {
        return child;
    }
    const std::optional<DWORD> volume = volumeOf(handleOf(child->get()));
    if (win::isLink(handleOf(child->get())) || !volume || quint64(*volume) != store.device) {
        return win::failureFromError(ERROR_CANT_ACCESS_FILE);
    }
    return child;
}

Status readWalkedEntries(SystemHandle::Value handle, const WalkStore &store, WalkedFolder &folder)
{
    return win::forEachEntryIn(handleOf(handle), [&](QByteArray name, DWORD attributes, DWORD tag) {
        const bool hidden = name.startsWith('.')
            || (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            (name.startsWith('.') || (attributes & FILE_ATTRIBUTE_HIDDEN) ? folder.others
                                                                          : folder.files)
                .push_back(std::move(name));
        } else if (hidden || ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && win::isLinkTag(tag))
            || !openWalkChild(handle, name, store)) {
            // A junction, a link to a folder or a mounted volume: another tree. A folder a cloud
            // drive keeps as a placeholder is walked as any other.
            folder.unentered.push_back(std::move(name));
        } else {
            folder.folders.push_back(std::move(name));
        }
    });
}

} // namespace tarvolin
