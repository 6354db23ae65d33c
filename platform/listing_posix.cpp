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
// every other entry goes to others where it is given. Where asTidied is given, it gets the
// left-overs of renames cut short, which are listed as the tidying will leave them.
Result<std::vector<QByteArray>> listEntries(const QByteArray &folder, bool wantFolders,
    std::vector<QByteArray> *others = nullptr, LeftOvers *asTidied = nullptr)
{
    LeftOvers found = asTidied ? leftOversIn(folder) : LeftOvers();
    const Result<posix::Directory> dir = posix::openDirectory(folder);
    if (!dir) {
        return dir.failure();
    }
    const int fd = ::dirfd(dir->get());
    const auto isLeftOver = [&](const char *name) {
        const auto has = [name](const std::vector<QByteArray> &names) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        return has(found.placeholders) || has(found.interrupted);
    };
    const bool anyLeftOver = !(found.placeholders.empty() && found.interrupted.empty());
    std::vector<QByteArray> names;
    // A listing of the files comes before their run, which then need not read the folder again
    // for the journal's numbers.
    std::optional<posix::ListedNumbers> numbers;
    if (!wantFolders) {
        numbers.emplace(fd);
    }
    const Status read = posix::forEachEntry(dir->get(), [&](const dirent &entry) {
        if (numbers) {
            numbers->add(entry);
        }
        const char *name = entry.d_name;
        if (anyLeftOver && isLeftOver(name)) {
            return;
        }
        if (name[0] != '.' && isFolder(fd, entry) == wantFolders) {
            names.emplace_back(name, qsizetype(std::strlen(name)));
        } else if (others) {
            others->emplace_back(name, qsizetype(std::strlen(name)));
        }
    });
    if (!read) {
        return read.failure();
    }
    if (numbers) {
        numbers->keep();
    }
    // As the tidying will leave it: a file under its interrupted name is listed under the name it
    // will get.
    for (const QByteArray &name : found.interrupted) {
        const QByteArray target = Folder::nameAfterInterruption(name);
        // Letter case ignored, as the stores that make interrupted names compare; the store's
        // own answer to a look at the name may come from a cache that still knows the spelling
        // the file had before its first step.
        const auto sameName = [&](const QByteArray &other) {
            return equalIgnoringCase(other, target) && !isLeftOver(other.constData());
        };
        const bool taken = std::any_of(names.begin(), names.end(), sameName)
            || (others && std::any_of(others->begin(), others->end(), sameName));
        names.push_back(taken ? name.mid(1) : target);
    }
    if (asTidied) {
        *asTidied = std::move(found);
    }
    sortNames(names);
    return names;
}

} // namespace

Result<std::vector<QByteArray>> listFiles(const QByteArray &folder)
{
    return listEntries(folder, false);
}

Result<FolderListing> listFolder(const QByteArray &folder, LeftOversShown shown)
{
    FolderListing listing;
    Result<std::vector<QByteArray>> files = listEntries(folder, false, &listing.others,
        shown == LeftOversShown::AsTidied ? &listing.leftOvers : nullptr);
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
