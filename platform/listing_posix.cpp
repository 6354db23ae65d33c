#include "listing.h"

#include "casemapping.h"
#include "filesystem.h"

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

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};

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
Result<std::vector<QByteArray>> listEntries(const QByteArray &folder, bool wantFolders)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return failureFromErrno(errno);
    }
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        const int err = errno;
        ::close(fd);
        return failureFromErrno(err);
    }
    std::vector<QByteArray> names;
    std::vector<QByteArray> interrupted;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) {
                return failureFromErrno(errno);
            }
            break;
        }
        const bool hidden = entry->d_name[0] == '.';
        if (hidden && !wantFolders && !Folder::nameAfterInterruption(entry->d_name).isEmpty()
            && !isFolder(fd, *entry)) {
            interrupted.emplace_back(entry->d_name);
        } else if (!hidden && isFolder(fd, *entry) == wantFolders) {
            names.emplace_back(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        }
    }
    // A change of letter case cut short between its two renames: finished here, so that the
    // file is back in the list. Where the volume cannot be written, it stays as it is.
    if (!interrupted.empty()) {
        if (Result<Folder> renaming = Folder::open(folder)) {
            for (const QByteArray &name : interrupted) {
                if (Result<QByteArray> finished = renaming->finishInterrupted(name)) {
                    names.push_back(std::move(finished).value());
                }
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

Result<std::vector<QByteArray>> listSubfolders(const QByteArray &folder)
{
    return listEntries(folder, true);
}

Result<QByteArray> currentWorkingFolder()
{
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    if (!folder) {
        return failureFromErrno(errno);
    }
    return QByteArray(folder.get());
}

SortableName::SortableName(QByteArray storedName)
    : key(lowerCaseName(storedName))
    , name(std::move(storedName))
{ }

void sortNames(std::vector<QByteArray> &names)
{
    // Mapping the case costs far more than a comparison, so each key is made once.
    std::vector<SortableName> keyed;
    keyed.reserve(names.size());
    for (QByteArray &name : names) {
        keyed.emplace_back(std::move(name));
    }
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < names.size(); ++i) {
        names[i] = std::move(keyed[i].name);
    }
}

} // namespace tarvolin
