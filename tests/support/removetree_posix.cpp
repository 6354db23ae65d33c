/*
 * Removes a folder tree depth first: each level is listed in full, then its files are unlinked and
 * its sub-folders emptied and removed, and failures are passed over without a report.
 */
#include "removetree.h"

#include "platform/posix.h"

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
        const Result<posix::Directory> dir = posix::openDirectoryAt(dirFd);
        if (!dir) {
            return;
        }
        (void)posix::forEachEntry(
            dir->get(), [&](const dirent &entry) { names.emplace_back(entry.d_name); });
    }
    for (const QByteArray &name : names) {
        // This removes files and symbolic links, the link itself and not its target. A folder
        // refuses it and goes on to the steps below.
        if (::unlinkat(dirFd, name.constData(), 0) == 0) {
            continue;
        }
        // O_NOFOLLOW keeps the recursion inside the tree should the name be a symbolic link.
        const posix::Descriptor sub(
            ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
        if (sub.valid()) {
            removeContents(sub.get());
            ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
        }
    }
}

} // namespace

void removeTree(const QByteArray &folder)
{
    {
        const posix::Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.valid()) {
            removeContents(dir.get());
        }
    }
    ::rmdir(folder.constData());
}

} // namespace tarvolin::test
