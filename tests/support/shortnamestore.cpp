// A store of the tests' own, through FUSE: every name of a backing folder passes through
// unchanged, but the store takes names of at most a few bytes, as an old or small medium does,
// and says so to the system (the longest name of its statfs). No real store of this machine
// sets a limit under 255 bytes, and none can be made to.
//
//   tarvolin_shortnamestore BACKING LIMIT MOUNTPOINT [FUSE options]
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace calls {

// Opened once in main before fuse_main, which may move the process to another working folder;
// paths are resolved against this descriptor, so a relative BACKING still works.
int backing = -1;
// In bytes; main refuses 0, so the "." that stands for the root is within any limit.
size_t limit = 0;

// The path inside the backing folder; empty where a name on it is longer than the store takes.
std::string inside(const char *path)
{
    // FUSE paths start with '/', which would lead the *at calls away from backing: "/a/b" becomes
    // "a/b", and the root "/" becomes ".", so a valid result is never empty.
    const std::string relative = path[1] ? std::string(path + 1) : std::string(".");
    size_t start = 0;
    while (start <= relative.size()) {
        // The last name has no '/' after it, so npos is cut to the size. For "ab/c" the names end
        // at 2 and 4, and start becomes 3 and then 5, which ends the loop.
        const size_t end = std::min(relative.find('/', start), relative.size());
        if (end - start > limit) {
            return {};
        }
        start = end + 1;
    }
    return relative;
}

// A macro because it has to return from the handler that uses it; it also declares the checked
// path there, so it stands before anything the handler would have to release.
#define INSIDE(name, path)                                                                         \
    const std::string name = inside(path);                                                         \
    if (name.empty()) {                                                                            \
        return -ENAMETOOLONG;                                                                      \
    }

// Handlers answer with a negative errno. This fits calls that give 0 on success, as a positive
// count would be lost here; errno must still be that of the call just made.
int result(int made)
{
    return made < 0 ? -errno : 0;
}

void *init(fuse_conn_info *, fuse_config *config)
{
    // Every lookup afresh, as the program's checks expect of a store; the backing numbers.
    config->use_ino = 1;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    return nullptr;
}

int getattr(const char *path, struct stat *st, fuse_file_info *file)
{
    // An open handle keeps its file even when the path has been renamed or removed, so it is
    // preferred to the path.
    if (file) {
        return result(::fstat(int(file->fh), st));
    }
    INSIDE(at, path);
    return result(::fstatat(backing, at.c_str(), st, AT_SYMLINK_NOFOLLOW));
}

int readdir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *,
    fuse_readdir_flags)
{
    INSIDE(at, path);
    const int fd = ::openat(backing, at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    // From here on the stream owns fd and closedir closes it; only a failed fdopendir leaves it to
    // be closed by hand.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return -errno;
    }
    while (const dirent *entry = ::readdir(dir)) {
        struct stat st = {};
        st.st_ino = entry->d_ino;
        // d_type holds the type bits of a mode shifted down by 12: DT_DIR is 4, and 4 << 12 is
        // 040000, S_IFDIR.
        st.st_mode = mode_t(entry->d_type) << 12;
        // Offset 0 asks FUSE to gather the whole listing in one call; a non-zero answer means it
        // takes no more.
        if (fill(buffer, entry->d_name, &st, 0, fuse_fill_dir_flags(0))) {
            break;
        }
    }
    ::closedir(dir);
    return 0;
}

int readlink(const char *path, char *buffer, size_t size)
{
    INSIDE(at, path);
    // readlinkat adds no terminator, so one byte is kept back for it: a size of 10 takes at most 9
    // bytes of target.
    const ssize_t n = ::readlinkat(backing, at.c_str(), buffer, size - 1);
    if (n < 0) {
        return -errno;
    }
    buffer[n] = 0;
    return 0;
}

int mknod(const char *path, mode_t mode, dev_t device)
{
    INSIDE(at, path);
    return result(::mknodat(backing, at.c_str(), mode, device));
}

int mkdir(const char *path, mode_t mode)
{
    INSIDE(at, path);
    return result(::mkdirat(backing, at.c_str(), mode));
}

int unlink(const char *path)
{
    INSIDE(at, path);
    return result(::unlinkat(backing, at.c_str(), 0));
}

int rmdir(const char *path)
{
    INSIDE(at, path);
    return result(::unlinkat(backing, at.c_str(), AT_REMOVEDIR));
}

int symlink(const char *target, const char *path)
{
    INSIDE(at, path);
    return result(::symlinkat(target, backing, at.c_str()));
}

int rename(const char *from, const char *to, unsigned int flags)
{
    INSIDE(source, from);
    INSIDE(target, to);
    // The flags go through to the backing store, so that RENAME_NOREPLACE fails with EEXIST there
    // instead of replacing the target.
    return result(
        int(::syscall(SYS_renameat2, backing, source.c_str(), backing, target.c_str(), flags)));
}

int link(const char *from, const char *to)
{
    INSIDE(source, from);
    INSIDE(target, to);
    return result(::linkat(backing, source.c_str(), backing, target.c_str(), 0));
}

int chmod(const char *path, mode_t mode, fuse_file_info *)
{
    INSIDE(at, path);
    return result(::fchmodat(backing, at.c_str(), mode, 0));
}

int chown(const char *path, uid_t user, gid_t group, fuse_file_info *)
{
    INSIDE(at, path);
    return result(::fchownat(backing, at.c_str(), user, group, AT_SYMLINK_NOFOLLOW));
}

int truncate(const char *path, off_t size, fuse_file_info *file)
{
    if (file) {
        return result(::ftruncate(int(file->fh), size));
    }
    INSIDE(at, path);
    const int fd = ::openat(backing, at.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    // errno is turned into the answer before close can change it.
    const int done = result(::ftruncate(fd, size));
    ::close(fd);
    return done;
}

int utimens(const char *path, const timespec times[2], fuse_file_info *file)
{
    if (file) {
        return result(::futimens(int(file->fh), times));
    }
    INSIDE(at, path);
    return result(::utimensat(backing, at.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int open(const char *path, fuse_file_info *file)
{
    INSIDE(at, path);
    const int fd = ::openat(backing, at.c_str(), file->flags | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    // FUSE hands fh back to the later calls on this file; release closes it.
    file->fh = uint64_t(fd);
    return 0;
}

int create(const char *path, mode_t mode, fuse_file_info *file)
{
    INSIDE(at, path);
    const int fd = ::openat(backing, at.c_str(), file->flags | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) {
        return -errno;
    }
    file->fh = uint64_t(fd);
    return 0;
}

int read(const char *, char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    // The offset comes with each request, so requests served at the same time share no file
    // position.
    const ssize_t n = ::pread(int(file->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
}

int write(const char *, const char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    const ssize_t n = ::pwrite(int(file->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
}

int statfs(const char *, struct statvfs *st)
{
    if (::fstatvfs(backing, st) != 0) {
        return -errno;
    }
    // Replaces the backing store's own figure, so that the system is told the same limit that
    // inside enforces.
    st->f_namemax = limit;
    return 0;
}

int release(const char *, fuse_file_info *file)
{
    ::close(int(file->fh));
    return 0;
}

int fsync(const char *, int dataOnly, fuse_file_info *file)
{
    return result(dataOnly ? ::fdatasync(int(file->fh)) : ::fsync(int(file->fh)));
}

int access(const char *path, int mode)
{
    INSIDE(at, path);
    return result(::faccessat(backing, at.c_str(), mode, AT_EACCESS));
}

} // namespace calls
} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s BACKING LIMIT MOUNTPOINT [FUSE options]\n", argv[0]);
        return 2;
    }
    calls::backing = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    calls::limit = size_t(std::strtoul(argv[2], nullptr, 10));
    if (calls::backing < 0 || calls::limit == 0) {
        std::perror(argv[1]);
        return 2;
    }
    fuse_operations operations = {};
    operations.init = calls::init;
    operations.getattr = calls::getattr;
    operations.readdir = calls::readdir;
    operations.readlink = calls::readlink;
    operations.mknod = calls::mknod;
    operations.mkdir = calls::mkdir;
    operations.unlink = calls::unlink;
    operations.rmdir = calls::rmdir;
    operations.symlink = calls::symlink;
    operations.rename = calls::rename;
    operations.link = calls::link;
    operations.chmod = calls::chmod;
    operations.chown = calls::chown;
    operations.truncate = calls::truncate;
    operations.utimens = calls::utimens;
    operations.open = calls::open;
    operations.create = calls::create;
    operations.read = calls::read;
    operations.write = calls::write;
    operations.statfs = calls::statfs;
    operations.release = calls::release;
    operations.fsync = calls::fsync;
    operations.access = calls::access;
    std::vector<char *> arguments { argv[0] };
    // Drops BACKING and LIMIT, which FUSE does not know: "store back 48 mnt -f" is passed on as
    // "store mnt -f".
    arguments.insert(arguments.end(), argv + 3, argv + argc);
    return fuse_main(int(arguments.size()), arguments.data(), &operations, nullptr);
}
