/*
 * Empties a folder depth first, reaching each entry by its name relative to an open descriptor,
 * then removes the folder itself; what cannot be removed is passed over without a report.
 */
#include "removetree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace tarvolin::test {
namespace {

// Removes every entry below the open folder dirFd, sub-folders included.
void removeContents(int dirFd)
{
    std::vector<QByteArray> names;
    {
        // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate
        // and dirFd stays usable for the removals below.
        const int listFd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
        const std::unique_ptr<DIR, int (*)(DIR *)> dir(::fdopendir(listFd), ::closedir);
        if (!dir) {
            ::close(listFd);
            return;
        }
        while (const dirent *entry = ::readdir(dir.get())) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
    }
    // Removal starts only after the listing is complete, since deleting while readdir runs could
    // disturb what it returns.
    for (const QByteArray &name : names) {
        if (::unlinkat(dirFd, name.constData(), 0) == 0) {
            continue;
        }
        const int sub = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (sub >= 0) {
            removeContents(sub);
            ::close(sub);
            ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
        }
    }
}

} // namespace

void removeTree(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        removeContents(fd);
        ::close(fd);
    }
    ::rmdir(folder.constData());
}

} // namespace tarvolin::test
