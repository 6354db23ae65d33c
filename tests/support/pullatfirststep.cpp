// Loaded into a program with LD_PRELOAD: the stick is pulled the moment the first step of a
// change of letter case has moved the file to its interrupted name. That rename takes place, and
// it and every later rename, removal or look at a name fail with ENOTCONN, as a FUSE volume whose
// daemon has ended answers. A real pull lands at this moment only by chance.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

bool isInterruptedName(const char *path)
{
    const char *name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    return std::strncmp(name, ".tarvolin~", 10) == 0;
}

bool pulled = false;

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int renameat(int oldDirFd, const char *oldPath, int newDirFd, const char *newPath)
{
    using Renameat = int (*)(int, const char *, int, const char *);
    static const auto real = next<Renameat>("renameat");
    if (pulled) {
        errno = ENOTCONN;
        return -1;
    }
    const int done = real(oldDirFd, oldPath, newDirFd, newPath);
    if (done == 0 && isInterruptedName(newPath) && !isInterruptedName(oldPath)) {
        pulled = true;
        errno = ENOTCONN;
        return -1;
    }
    return done;
}

extern "C" int unlinkat(int dirFd, const char *path, int flags)
{
    using Unlinkat = int (*)(int, const char *, int);
    static const auto real = next<Unlinkat>("unlinkat");
    if (pulled) {
        errno = ENOTCONN;
        return -1;
    }
    return real(dirFd, path, flags);
}

extern "C" int statx(int dirFd, const char *path, int flags, unsigned int mask, struct statx *st)
{
    using Statx = int (*)(int, const char *, int, unsigned int, struct statx *);
    static const auto real = next<Statx>("statx");
    if (pulled) {
        errno = ENOTCONN;
        return -1;
    }
    return real(dirFd, path, flags, mask, st);
}

extern "C" int fstatat(int dirFd, const char *path, struct stat *st, int flags)
{
    using Fstatat = int (*)(int, const char *, struct stat *, int);
    static const auto real = next<Fstatat>("fstatat");
    if (pulled) {
        errno = ENOTCONN;
        return -1;
    }
    return real(dirFd, path, st, flags);
}
