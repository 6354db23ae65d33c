#include "walkstep.h"

#include "posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tarvolin {
namespace {

WalkStore storeOf(const posix::MountIdentity &mount)
{
    return WalkStore { mount.device, mount.mount };
}

enum class Kind { File, Folder, Unentered };

Kind kindOf(int fd, const dirent &entry, const WalkStore &store)
{
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK && entry.d_type != DT_DIR) {
        return Kind::File;
    }
    if (entry.d_type != DT_DIR) {
        struct stat st;
        if (::fstatat(fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return Kind::File;
        }
        if (S_ISLNK(st.st_mode)) {
            // A link counts as what it leads to, as the lists show it; a dangling one as a
            // file.
            struct stat target;
            return ::fstatat(fd, entry.d_name, &target, 0) == 0 && S_ISDIR(target.st_mode)
                ? Kind::Unentered
                : Kind::File;
        }
        if (!S_ISDIR(st.st_mode)) {
            return Kind::File;
        }
    }
    // A mount point shows the root of what is mounted there: another file system, or another
    // mount of this one.
    const std::optional<posix::MountIdentity> mount = posix::mountIdentityOf(fd, entry.d_name);
    return mount && storeOf(*mount) == store ? Kind::Folder : Kind::Unentered;
}

} // namespace

Result<std::pair<SystemHandle, WalkStore>> openWalkRoot(const QByteArray &root)
{
    posix::allowManyDescriptors();
    posix::Descriptor fd(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return failureFromErrno(errno);
    }
    const std::optional<posix::MountIdentity> mount = posix::mountIdentityOf(fd.get(), "");
    if (!mount) {
        return failureFromErrno(errno);
    }
    return std::pair { SystemHandle(fd.release()), storeOf(*mount) };
}

// Opened from its folder without following a link: a folder swapped for a link since it was
// read is not entered, and neither is one that became a mount.
Result<SystemHandle> openWalkChild(
    SystemHandle::Value parent, const QByteArray &name, const WalkStore &store)
{
    posix::Descriptor child(::openat(int(parent), name.constData(),
        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!child.valid()) {
        return failureFromErrno(errno);
    }
    const std::optional<posix::MountIdentity> mount = posix::mountIdentityOf(child.get(), "");
    if (!mount || storeOf(*mount) != store) {
        return failureFromErrno(EXDEV);
    }
    return SystemHandle(child.release());
}

Status readWalkedEntries(SystemHandle::Value handle, const WalkStore &store, WalkedFolder &folder)
{
    const int fd = int(handle);
    const Result<posix::Directory> dir = posix::openDirectoryAt(fd);
    if (!dir) {
        return dir.failure();
    }
    return posix::forEachEntry(dir->get(), [&](const dirent &entry) {
        QByteArray name(entry.d_name, qsizetype(std::strlen(entry.d_name)));
        switch (kindOf(fd, entry, store)) {
        case Kind::File:
            (name.startsWith('.') ? folder.others : folder.files).push_back(std::move(name));
            break;
        case Kind::Folder:
            (name.startsWith('.') ? folder.unentered : folder.folders).push_back(std::move(name));
            break;
        case Kind::Unentered:
            folder.unentered.push_back(std::move(name));
            break;
        }
    });
}

} // namespace tarvolin
