#include "listing.h"

#include "casemapping.h"
#include "filesystem.h"
#include "nativename.h"
#include "posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace tarvolin {
namespace {

// Whether the entry counts as a folder: by d_type where that is certain, else by what the name
// leads to, so a link to a folder is a folder and a dangling link a file.
bool isFolder(int dirFd, const dirent &entry)
{
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) {
        return entry.d_type == DT_DIR;
    }
    struct stat st;
    if (::fstatat(dirFd, entry.d_name, &st, 0) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode);
}

// readdir(3) rather than QDir: QDir drops names that are not valid in the locale's encoding.
// The names of the folder's entries that are not hidden and are folders or not as wanted, sorted;
// every other entry goes to others where it is given.
Result<std::vector<QByteArray>> listEntries(const QByteArray &folder, bool wantFolders,
    std::vector<QByteArray> *others = nullptr, Interrupted finishing = Interrupted::finish)
{
    const Result<posix::Directory> dir = posix::openDirectory(folder);
    if (!dir) {
        return dir.failure();
    }
    const int fd = ::dirfd(dir->get());
    std::vector<QByteArray> names;
    std::vector<QByteArray> interrupted;
    const Status read = posix::forEachEntry(dir->get(), [&](const dirent &entry) {
        const char *name = entry.d_name;
        if (name[0] != '.' && isFolder(fd, entry) == wantFolders) {
            names.emplace_back(name, qsizetype(std::strlen(name)));
        } else if (!wantFolders && finishing == Interrupted::finish
            && !Folder::nameAfterInterruption(name).isEmpty() && !isFolder(fd, entry)) {
            interrupted.emplace_back(name, qsizetype(std::strlen(name)));
        } else if (others) {
            others->emplace_back(name, qsizetype(std::strlen(name)));
        }
    });
    if (!read) {
        return read.failure();
    }
    // A change of letter case cut short between its two renames: finished here, so that the
    // file is back in the list. Where the volume cannot be written, it stays as it is.
    if (!interrupted.empty()) {
        Result<Folder> renaming = Folder::open(folder);
        for (QByteArray &name : interrupted) {
            if (Result<QByteArray> finished
                = renaming ? renaming->finishInterrupted(name) : renaming.failure()) {
                names.push_back(std::move(finished).value());
            } else if (others) {
                others->push_back(std::move(name));
            }
        }
    }
    sortNames(names);
    return names;
}

} // namespace

Result<std::vector<QByteArray>> listFiles(const QByteArray &folder)
{
    return listEntries(folder, false);
}

Result<FolderListing> listFolder(const QByteArray &folder, Interrupted interrupted)
{
    FolderListing listing;
    Result<std::vector<QByteArray>> files
        = listEntries(folder, false, &listing.others, interrupted);
    if (!files) {
        return files.failure();
    }
    listing.files = std::move(files).value();
    return listing;
}

Result<std::vector<QByteArray>> listSubfolders(const QByteArray &folder)
{
    return listEntries(folder, true);
}

Result<std::vector<QByteArray>> listNames(const QByteArray &folder)
{
    return posix::sortedEntryNames(folder);
}

Result<QByteArray> absoluteFolder(const QByteArray &path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(path.constData(), nullptr), &std::free);
    if (!real) {
        return failureFromErrno(errno);
    }
    struct stat st;
    if (::stat(real.get(), &st) != 0) {
        return failureFromErrno(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return failureFromErrno(ENOTDIR);
    }
    return withTrailingSeparator(QByteArray(real.get()));
}

Result<QByteArray> currentWorkingFolder()
{
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    if (!folder) {
        return failureFromErrno(errno);
    }
    return QByteArray(folder.get());
}

} // namespace tarvolin
