// Loaded into a program with LD_PRELOAD: the store does a step and then reports it as failed with
// EIO, as a FUSE store may. TARVOLIN_FAILS_AFTER_DOING names the step: "renameat", the first
// rename (on exFAT, the rename over a placeholder), or "unlinkat", the first removal, on a store
// that refuses RENAME_NOREPLACE and so renames by a hard link and the removal of the old name.
// "renameat-in-its-times" gives the file the times of the entry it replaces first, and the
// entry's number when it is looked at afterwards, so that an empty file looks like the
// placeholder it took the place of; "unlinkat-undone" reports the
// removal as failed without doing it. Every other call goes through to the system. No real store
// can be made to do this on demand.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool failsAfter(const char *step)
{
    const char *mode = std::getenv("TARVOLIN_FAILS_AFTER_DOING");
    return mode && std::strcmp(mode, step) == 0;
}

bool failed = false;

// The name the file took and the number of the entry it replaced there.
char replacedName[4096];
ino_t replacedNumber = 0;

// Reports the call's outcome, or EIO once where it succeeded.
int afterDoing(int done)
{
    if (done != 0 || failed) {
        return done;
    }
    failed = true;
    errno = EIO;
    return -1;
}

} // namespace

extern "C" int renameat(int oldDirFd, const char *oldPath, int newDirFd, const char *newPath)
{
    using Renameat = int (*)(int, const char *, int, const char *);
    static const auto real = next<Renameat>("renameat");
    if (failsAfter("renameat-in-its-times") && !failed) {
        struct stat target;
        if (::fstatat(newDirFd, newPath, &target, AT_SYMLINK_NOFOLLOW) == 0) {
            const timespec times[2] = { target.st_atim, target.st_mtim };
            ::utimensat(oldDirFd, oldPath, times, AT_SYMLINK_NOFOLLOW);
            std::snprintf(replacedName, sizeof replacedName, "%s", newPath);
            replacedNumber = target.st_ino;
        }
    }
    const int done = real(oldDirFd, oldPath, newDirFd, newPath);
    return failsAfter("renameat") || failsAfter("renameat-in-its-times") ? afterDoing(done) : done;
}

extern "C" int unlinkat(int dirFd, const char *path, int flags)
{
    using Unlinkat = int (*)(int, const char *, int);
    static const auto real = next<Unlinkat>("unlinkat");
    if (failsAfter("unlinkat-undone") && !failed) {
        failed = true;
        errno = EIO;
        return -1;
    }
    const int done = real(dirFd, path, flags);
    return failsAfter("unlinkat") ? afterDoing(done) : done;
}

extern "C" int statx(int dirFd, const char *path, int flags, unsigned int mask, struct statx *st)
{
    using Statx = int (*)(int, const char *, int, unsigned int, struct statx *);
    static const auto real = next<Statx>("statx");
    const int done = real(dirFd, path, flags, mask, st);
    if (done == 0 && replacedNumber != 0 && std::strcmp(path, replacedName) == 0) {
        st->stx_ino = replacedNumber;
    }
    return done;
}

// A store that does not know RENAME_NOREPLACE, where the removal is the step that fails.
extern "C" long syscall(long number, ...)
{
    va_list list;
    va_start(list, number);
    long arguments[6];
    for (long &argument : arguments) {
        argument = va_arg(list, long);
    }
    va_end(list);
    if (number == SYS_renameat2 && (failsAfter("unlinkat") || failsAfter("unlinkat-undone"))) {
        errno = EINVAL;
        return -1;
    }
    using Syscall = long (*)(long, ...);
    static const auto real = next<Syscall>("syscall");
    return real(
        number, arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5]);
}
