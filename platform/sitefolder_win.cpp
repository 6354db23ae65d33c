/*
 * Opens, reads, checks, removes and replaces files below one folder through Win32 paths and
 * handles. Opening keeps the folder's path as given, for building file paths, and its resolved
 * path and volume, for judging where a file really lies. Reading opens the file first and judges
 * the place afterwards, while checking and replacing first look at each name on the way for links.
 * A replacement is written to a temporary file that stays open until it is flushed, and is swapped
 * in only after the page has been compared with the expected bytes a second time.
 */
#include "sitefolder.h"

#include "win.h"

#include <optional>
#include <string>

namespace tarvolin {
namespace {

// The path the store resolves an open file or folder to, every link and junction followed.
std::wstring finalPath(HANDLE handle)
{
    // GetFinalPathNameByHandleW returns the length without the ending null when the path fits, and
    // the size needed with it when it does not. For a path of 300 characters the first call
    // returns 301, the buffer grows to 301, and the second call returns 300, which is less than
    // 301 and ends the loop.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            handle, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            // An empty path tells callers of the failure: open gives up on it, and isBelow finds
            // it below no folder.
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

// Compares only the first folder.size() characters, ignoring case. The ending separator keeps
// C:\site2\a.html from counting as below C:\site\, and the strict size test keeps the folder
// itself out.
bool isBelow(const std::wstring &path, const std::wstring &folder)
{
    // folder ends with its separator.
    return path.size() > folder.size()
        && ::CompareStringOrdinal(
               path.c_str(), int(folder.size()), folder.c_str(), int(folder.size()), TRUE)
        == CSTR_EQUAL;
}

// Whether the file holds exactly expected, read from its start.
bool holds(HANDLE file, QByteArrayView expected)
{
    // One byte more than expected, so that a longer file shows itself: with 10 bytes expected and
    // 12 in the file, 11 are read and the sizes differ. It also keeps the buffer from being empty
    // where nothing is expected.
    QByteArray bytes(expected.size() + 1, Qt::Uninitialized);
    qsizetype got = 0;
    LARGE_INTEGER start {};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        return false;
    }
    while (got < bytes.size()) {
        DWORD n = 0;
        if (!::ReadFile(file, bytes.data() + got, DWORD(bytes.size() - got), &n, nullptr)
            || n == 0) {
            break;
        }
        got += n;
    }
    return got == expected.size() && QByteArrayView(bytes.constData(), got) == expected;
}

std::optional<DWORD> attributesOf(const QByteArray &path)
{
    // Tells the attributes of the last name itself, so a link there shows its reparse point bit
    // rather than its target's attributes. Callers ask for the system's last error right after an
    // empty result, so no other system call may come between.
    const DWORD attributes = ::GetFileAttributesW(win::storePath(path).c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? std::nullopt : std::optional<DWORD>(attributes);
}

// The number of the file open at handle on its volume; zero where the system tells none.
FileIdentity identityOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) {
        return {};
    }
    // The system gives the file's number in two halves of 32 bits: a high half of 1 and a low half
    // of 5 make 4294967301.
    return { info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow };
}

// Why the file at path may not be replaced, where it may not: it is no file on a disk, on
// another volume than volume, has other names, or does not hold expected. identity, where given,
// takes the file's number.
std::optional<FileReplacement> checkPage(const QByteArray &path, QByteArrayView expected,
    quint64 volume, FileIdentity *identity = nullptr)
{
    using Outcome = FileReplacement::Outcome;
    // A link put here after the caller looked at the attributes is opened itself, not followed.
    // Sharing everything lets other programs go on using the page meanwhile.
    const HANDLE page = ::CreateFileW(win::storePath(path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (page == INVALID_HANDLE_VALUE) {
        return FileReplacement { Outcome::Failed, win::lastFailure() };
    }
    const SystemHandle closer(reinterpret_cast<SystemHandle::Value>(page));
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(page) != FILE_TYPE_DISK || !::GetFileInformationByHandle(page, &info)) {
        return FileReplacement { Outcome::NotAFile, {} };
    }
    if (info.dwVolumeSerialNumber != volume) {
        return FileReplacement { Outcome::LeavesTheFolder, {} };
    }
    if (info.nNumberOfLinks > 1) {
        return FileReplacement { Outcome::HardLinks, {} };
    }
    // Last of the checks, since it alone has to read the content.
    if (!holds(page, expected)) {
        return FileReplacement { Outcome::Changed, {} };
    }
    // Filled in only once every check has passed; a refused page leaves the caller's identity
    // untouched.
    if (identity) {
        *identity = { info.dwVolumeSerialNumber,
            (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow };
    }
    // An empty result is the good case here: nothing speaks against replacing the page.
    return std::nullopt;
}

} // namespace

Result<SiteFolder> SiteFolder::open(const QByteArray &path)
{
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. The flag lets a plain file
    // through as well, hence the test for a directory below.
    const HANDLE folder = ::CreateFileW(win::storePath(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return win::lastFailure();
    }
    // Takes the handle before anything else can fail, so that each early return closes it.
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
    // isBelow relies on this separator. The root of a drive already ends with one.
    if (!resolved.ends_with(L'\\')) {
        resolved += L'\\';
    }
    // The path stays as it was given, while m_finalPath has links followed: a folder given as
    // C:\link that leads to D:\site is opened by the first and compared by the second.
    opened.m_path = path.endsWith('\\') ? path : path + '\\';
    opened.m_finalPath = win::fromWide(resolved);
    opened.m_volume = info.dwVolumeSerialNumber;
    return opened;
}

FileInFolder SiteFolder::read(
    const QByteArray &givenPath, qint64 maxSize, const StopRequest &stop) const
{
    QByteArray relativePath = givenPath;
    relativePath.replace('/', '\\');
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
    // A folder opens too because of the backup flag, and a device or pipe may open by its name;
    // both are turned away before anything is read.
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return { Outcome::NotAFile, {}, 0, {} };
    }
    // Both tests come before the first read, so no content of a file outside is taken in. A path
    // that could not be resolved is empty and counts as outside.
    if (info.dwVolumeSerialNumber != m_volume
        || !isBelow(finalPath(file), win::toWide(m_finalPath))) {
        return { Outcome::LeavesTheFolder, {}, 0, {} };
    }
    return readAll(
        [&](char *buffer, qint64 count) -> Result<qint64> {
            DWORD got = 0;
            // At the end of the file ReadFile succeeds with 0 bytes, which is how readAll knows it
            // is done. count is never above partSize, so it fits a DWORD.
            if (!::ReadFile(file, buffer, DWORD(count), &got, nullptr)) {
                return win::lastFailure();
            }
            return qint64(got);
        },
        qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow), maxSize, stop);
}

FileReplacement SiteFolder::check(const QByteArray &givenPath) const
{
    using Outcome = FileReplacement::Outcome;
    QByteArray relativePath = givenPath;
    relativePath.replace('/', '\\');
    // Looks at each folder on the way, from the top down: for a\b\c.html first a, then a\b. The
    // last name is looked at after the loop.
    for (qsizetype at = relativePath.indexOf('\\'); at >= 0;
         at = relativePath.indexOf('\\', at + 1)) {
        const std::optional<DWORD> attributes = attributesOf(m_path + relativePath.left(at));
        if (!attributes) {
            return { Outcome::Failed, win::lastFailure() };
        }
        if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            return { Outcome::Link, {} };
        }
    }
    const std::optional<DWORD> attributes = attributesOf(m_path + relativePath);
    if (!attributes) {
        return { Outcome::Failed, win::lastFailure() };
    }
    if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return { Outcome::Link, {} };
    }
    if (*attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return { Outcome::NotAFile, {} };
    }
    // The volume and the number of names are not among the attributes and need an open handle.
    // Reading attributes is all that is asked for, as the content plays no part here.
    const HANDLE page = ::CreateFileW(win::storePath(m_path + relativePath).c_str(),
        FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (page == INVALID_HANDLE_VALUE) {
        return { Outcome::Failed, win::lastFailure() };
    }
    const SystemHandle closer(reinterpret_cast<SystemHandle::Value>(page));
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(page, &info)) {
        return { Outcome::Failed, win::lastFailure() };
    }
    if (info.dwVolumeSerialNumber != m_volume) {
        return { Outcome::LeavesTheFolder, {} };
    }
    if (info.nNumberOfLinks > 1) {
        return { Outcome::HardLinks, {} };
    }
    return { Outcome::Replaced, {} };
}

Status SiteFolder::remove(const QByteArray &givenPath) const
{
    QByteArray relativePath = givenPath;
    relativePath.replace('/', '\\');
    // For a symbolic link DeleteFileW removes the link, not its target. It refuses a folder, which
    // comes back as the failure.
    if (!::DeleteFileW(win::storePath(m_path + relativePath).c_str())) {
        return win::lastFailure();
    }
    return {};
}

BegunReplacement SiteFolder::beginReplace(const QByteArray &givenPath, const QByteArray &expected,
    QByteArrayView replacement, const RecordReplacement &record) const
{
    using Outcome = FileReplacement::Outcome;
    const auto refused = [](Outcome outcome, Failure failure = {}) {
        return BegunReplacement { std::nullopt, { outcome, failure } };
    };
    QByteArray relativePath = givenPath;
    relativePath.replace('/', '\\');
    // No link or junction anywhere below the folder on the way: the file is not written
    // through one.
    for (qsizetype at = relativePath.indexOf('\\'); at >= 0;
         at = relativePath.indexOf('\\', at + 1)) {
        const std::optional<DWORD> attributes = attributesOf(m_path + relativePath.left(at));
        if (!attributes) {
            return refused(Outcome::Failed, win::lastFailure());
        }
        if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            return refused(Outcome::Link);
        }
    }
    const QByteArray path = m_path + relativePath;
    const std::optional<DWORD> attributes = attributesOf(path);
    if (!attributes) {
        return refused(Outcome::Failed, win::lastFailure());
    }
    if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return refused(Outcome::Link);
    }
    if (*attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return refused(Outcome::NotAFile);
    }
    FileIdentity pageIdentity;
    // Comes before the temporary is made, so a page refused here gets no file beside it.
    if (std::optional<FileReplacement> changed
        = checkPage(path, expected, m_volume, &pageIdentity)) {
        return { std::nullopt, *changed };
    }
    const qsizetype slash = relativePath.lastIndexOf('\\');
    const QByteArray folder = m_path + relativePath.left(slash + 1);
    const QByteArray name = relativePath.mid(slash + 1);
    QByteArray temporary;
    HANDLE fresh = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && fresh == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporaryNameFor(name, attempt);
        // CREATE_NEW fails where the name is taken, so a file left by an earlier replacement is
        // not overwritten; only that error leads on to the next name. The share mode of 0 keeps
        // others from opening the file until it is closed.
        fresh = ::CreateFileW(win::storePath(folder + temporary).c_str(), GENERIC_WRITE, 0, nullptr,
            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (fresh == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
            return refused(Outcome::Failed, win::lastFailure());
        }
    }
    if (fresh == INVALID_HANDLE_VALUE) {
        return refused(Outcome::Failed, win::failureFromError(ERROR_FILE_EXISTS));
    }
    // Owns the handle from here on; fresh is used only to name it in calls.
    SystemHandle file(reinterpret_cast<SystemHandle::Value>(fresh));
    const std::wstring temporaryPath = win::storePath(folder + temporary);
    const auto forget = [&](Failure failure) {
        // Closed first, since the file was opened without sharing and could not be deleted while
        // this handle is open.
        file.reset();
        ::DeleteFileW(temporaryPath.c_str());
        return refused(Outcome::Failed, failure);
    };
    if (record) {
        // ReplaceFileW gives the new content's file the page's name: the page is that file
        // after it.
        if (const Status recorded = record({ temporary, pageIdentity, identityOf(fresh) });
            !recorded) {
            return forget(recorded.failure());
        }
    }
    moment(ReplaceMoment::Recorded, relativePath);
    for (qsizetype done = 0; done < replacement.size();) {
        DWORD n = 0;
        // Writes at most 1 MiB at a time and goes on by the count really written: 2.5 MiB take
        // three calls if each writes all it is given. An empty replacement writes nothing and
        // leaves the new file empty.
        if (!::WriteFile(fresh, replacement.data() + done,
                DWORD(qMin(replacement.size() - done, qsizetype(1) << 20)), &n, nullptr)) {
            return forget(win::lastFailure());
        }
        done += n;
    }
    PendingReplacement pending;
    // The handle moves along still open, so each pending replacement holds one until flushReplace.
    // m_folder and m_fileId stay unset here, as finishReplace goes by path and content.
    pending.m_file = std::move(file);
    pending.m_path = relativePath;
    pending.m_name = name;
    pending.m_temporary = temporary;
    pending.m_expected = expected;
    return { std::move(pending), {} };
}

void SiteFolder::flushReplace(PendingReplacement &pending)
{
    // A second call must not reach the flush, because the handle is gone after the first. So
    // finishReplace can call this whether or not a group was flushed ahead.
    if (pending.m_flushed) {
        return;
    }
    // Flushed, and closed before anything else is done with it.
    pending.m_flushed
        = ::FlushFileBuffers(HANDLE(pending.m_file.get())) ? Status() : Status(win::lastFailure());
    pending.m_file.reset();
}

FileReplacement SiteFolder::finishReplace(PendingReplacement pending) const
{
    using Outcome = FileReplacement::Outcome;
    const QByteArray &relativePath = pending.m_path;
    // Built from this object's folder, so pending has to be finished on a SiteFolder opened at the
    // same path as the one that began it. Its separators were already converted by beginReplace.
    const QByteArray path = m_path + relativePath;
    const qsizetype slash = relativePath.lastIndexOf('\\');
    const std::wstring temporaryPath
        = win::storePath(m_path + relativePath.left(slash + 1) + pending.m_temporary);
    // Also closes the temporary, without which neither deleting it nor ReplaceFileW could open it
    // by name.
    flushReplace(pending);
    const auto forget = [&](Failure why) {
        ::DeleteFileW(temporaryPath.c_str());
        return FileReplacement { Outcome::Failed, why };
    };
    if (!pending.m_flushed->ok()) {
        return forget(pending.m_flushed->failure());
    }
    moment(ReplaceMoment::TemporaryWritten, relativePath);
    // Looked at once more just before the replacement, which keeps the page's attributes and
    // its access list.
    if (std::optional<FileReplacement> refused = checkPage(path, pending.m_expected, m_volume)) {
        ::DeleteFileW(temporaryPath.c_str());
        return *refused;
    }
    // No backup name is given, so the old content is not kept. With the flag, an error in merging
    // the page's attributes or access list does not fail the call.
    if (!::ReplaceFileW(win::storePath(path).c_str(), temporaryPath.c_str(), nullptr,
            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return forget(win::lastFailure());
    }
    // The temporary name is gone by now, as its file has become the page, so nothing is left to
    // delete.
    moment(ReplaceMoment::Swapped, relativePath);
    return { Outcome::Replaced, {} };
}

} // namespace tarvolin
