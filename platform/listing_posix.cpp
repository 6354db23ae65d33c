#include "listing.h"

#include "listedentry.h"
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

} // namespace

// readdir(3) rather than QDir: QDir drops names that are not valid in the locale's encoding.
Status readListedEntries(
    const QByteArray &folder, bool forTheRun, const std::function<void(const ListedEntry &)> &take)
{
    const Result<posix::Directory> dir = posix::openDirectory(folder);
    if (!dir) {
        return dir.failure();
    }
    const int fd = ::dirfd(dir->get());
    // A listing of the files comes before their run, which then need not read the folder again
    // for the journal's numbers.
    std::optional<posix::ListedNumbers> numbers;
    if (forTheRun) {
        numbers.emplace(fd);
    }
    const Status read = posix::forEachEntry(dir->get(), [&](const dirent &entry) {
        if (numbers) {
            numbers->add(entry);
        }
        ListedEntry listed;
        listed.name = QByteArrayView(entry.d_name, qsizetype(std::strlen(entry.d_name)));
        listed.hidden = entry.d_name[0] == '.';
        listed.folder = !listed.hidden && isFolder(fd, entry);
        take(listed);
    });
    if (!read) {
        return read;
    }
    if (numbers) {
        numbers->keep();
    }
    return {};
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
