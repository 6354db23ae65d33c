#include "sitefolder.h"

#include "win.h"

#include <string>

namespace tarvolin {
namespace {

// The path the store resolves an open file or folder to, every link and junction followed.
std::wstring finalPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            handle, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

bool isBelow(const std::wstring &path, const std::wstring &folder)
{
    // folder ends with its separator.
    return path.size() > folder.size()
        && ::CompareStringOrdinal(
               path.c_str(), int(folder.size()), folder.c_str(), int(folder.size()), TRUE)
        == CSTR_EQUAL;
}

} // namespace

Result<SiteFolder> SiteFolder::open(const QByteArray &path)
{
    const HANDLE folder = ::CreateFileW(win::storePath(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return win::lastFailure();
    }
    SiteFolder opened;
    opened.m_handle = SystemHandle(reinterpret_cast<SystemHandle::Value>(folder));
    BY_HANDLE_FILE_INFORMATION info;
    std::wstring resolved = finalPath(folder);
    if (!::GetFileInformationByHandle(folder, &info) || resolved.empty()) {
        return win::lastFailure();
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return win::failureFromError(ERROR_DIRECTORY);
    }
    if (!resolved.ends_with(L'\\')) {
        resolved += L'\\';
    }
    opened.m_path = path.endsWith('\\') ? path : path + '\\';
    opened.m_finalPath = win::fromWide(resolved);
    opened.m_volume = info.dwVolumeSerialNumber;
    return opened;
}

FileInFolder SiteFolder::read(
    const QByteArray &relativePath, qint64 maxSize, const StopRequest &stop) const
{
    using Outcome = FileInFolder::Outcome;
    // Win32 has no lookup that stays below a folder: the file is opened, links followed, and
    // then where the store resolved it to is held against the folder.
    const HANDLE file = ::CreateFileW(win::storePath(m_path + relativePath).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return { Outcome::Failed, {}, 0, win::lastFailure() };
    }
    const SystemHandle closer(reinterpret_cast<SystemHandle::Value>(file));
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return { Outcome::NotAFile, {}, 0, {} };
    }
    if (info.dwVolumeSerialNumber != m_volume
        || !isBelow(finalPath(file), win::toWide(m_finalPath))) {
        return { Outcome::LeavesTheFolder, {}, 0, {} };
    }
    return readAll(
        [&](char *buffer, qint64 count) -> Result<qint64> {
            DWORD got = 0;
            if (!::ReadFile(file, buffer, DWORD(count), &got, nullptr)) {
                return win::lastFailure();
            }
            return qint64(got);
        },
        qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow), maxSize, stop);
}

} // namespace tarvolin
