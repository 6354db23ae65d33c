// Loaded into a program with LD_PRELOAD: the store does a step and then reports it as failed with
// EIO, as a FUSE store may. TARVOLIN_FAILS_AFTER_DOING names the step: "renameat", the first
// rename (on exFAT, the rename over a placeholder), or "unlinkat", the first removal, on a store
// that refuses RENAME_NOREPLACE and so renames by a hard link and the removal of the old name.
// Every other call goes through to the system. No real store can be made to do this on demand.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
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
    const int done = real(oldDirFd, oldPath, newDirFd, newPath);
    return failsAfter("renameat") ? afterDoing(done) : done;
}

extern "C" int unlinkat(int dirFd, const char *path, int flags)
{
    using Unlinkat = int (*)(int, const char *, int);
    static const auto real = next<Unlinkat>("unlinkat");
    const int done = real(dirFd, path, flags);
    return failsAfter("unlinkat") ? afterDoing(done) : done;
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
    if (number == SYS_renameat2 && failsAfter("unlinkat")) {
        errno = EINVAL;
        return -1;
    }
    using Syscall = long (*)(long, ...);
    static const auto real = next<Syscall>("syscall");
    return real(
        number, arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5]);
}
