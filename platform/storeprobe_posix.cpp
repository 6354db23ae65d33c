#include "storeprobe.h"

#include "casemapping.h"
#include "posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin {
namespace {

// Whether another spelling of one listed name finds an entry although the folder has no entry of
// that spelling. The inode numbers tell nothing here: FUSE volumes give every spelling a number of
// its own.
std::optional<bool> probeCase(
    int fd, const NameIndex &entries, const std::vector<QByteArray> &names)
{
    // A few tries: a name may vanish meanwhile or be one the store refuses to look up.
    int tries = 0;
    for (const QByteArray &name : names) {
        for (const QByteArray &spelling : { upperCaseName(name), lowerCaseName(name) }) {
            if (spelling == name || entries.contains(spelling)) {
                continue;
            }
            struct stat st;
            if (::fstatat(fd, spelling.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                return true;
            }
            if (errno == ENOENT) {
                return false;
            }
            if (++tries == 3) {
                return std::nullopt;
            }
            break;
        }
    }
    return std::nullopt;
}

// A name longer than limit bytes but of fewer UTF-16 units: a store counting bytes refuses to
// look it up at all, one counting UTF-16 units just does not find it.
bool probeCountsUtf16(int fd, qsizetype limit)
{
    QByteArray name;
    while (name.size() <= limit) {
        name += "\xc3\xa4"; // ä
    }
    struct stat st;
    return ::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENAMETOOLONG;
}

} // namespace

namespace {

Result<StoreTraits> probeStoreAt(
    int dirFd, const NameIndex &entries, const std::vector<QByteArray> &names)
{
    StoreTraits store;
    store.ignoresCase = probeCase(dirFd, entries, names);
    // Renaming needs write and search permission on the folder, and a store mounted for writing.
    store.writable = ::faccessat(dirFd, ".", W_OK | X_OK, AT_EACCESS) == 0;
    errno = 0;
    if (const long limit = ::fpathconf(dirFd, _PC_NAME_MAX); limit > 0) {
        store.nameMax = limit;
        store.countsUtf16 = probeCountsUtf16(dirFd, limit);
    }
    return store;
}

} // namespace

Result<StoreTraits> probeStore(
    const QByteArray &folder, const NameIndex &entries, const std::vector<QByteArray> &names)
{
    const posix::Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        return failureFromErrno(errno);
    }
    return probeStoreAt(dir.get(), entries, names);
}

Result<StoreTraits> probeStore(
    const Folder &folder, const NameIndex &entries, const std::vector<QByteArray> &names)
{
    Result<StoreTraits> looked = probeStoreAt(int(folder.handle()), entries, names);
    if (!looked) {
        return looked;
    }
    return looked->withLearnt(folder.store());
}

} // namespace tarvolin
