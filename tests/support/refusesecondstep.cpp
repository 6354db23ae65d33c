// Loaded into a program with LD_PRELOAD: refuses, once, the second step of a change of letter
// case (the rename from the interrupted name to the new one) with EIO, as a store failing at that
// moment would. Every other rename goes through to the system. No real store can be made to
// refuse just this step on demand.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>

namespace {

bool isInterruptedName(const char *path)
{
    const char *name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    return std::strncmp(name, ".tarvolin~", 10) == 0;
}

bool refused = false;

} // namespace

extern "C" int renameat(int oldDirFd, const char *oldPath, int newDirFd, const char *newPath)
{
    using Renameat = int (*)(int, const char *, int, const char *);
    static const auto next = reinterpret_cast<Renameat>(dlsym(RTLD_NEXT, "renameat"));
    if (!refused && isInterruptedName(oldPath) && !isInterruptedName(newPath)) {
        refused = true;
        errno = EIO;
        return -1;
    }
    return next(oldDirFd, oldPath, newDirFd, newPath);
}
