#include "posix.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace tarvolin::posix {
namespace {

// The signals that tell of a watch's reports, counted by their handler. SIGIO is not queued: a
// signal that comes while one is pending merges with it, so that a burst of reports costs one.
std::atomic<unsigned> watchSignals { 0 };
static_assert(std::atomic<unsigned>::is_always_lock_free);

void onWatchSignal(int)
{
    watchSignals.fetch_add(1);
}

// Whether SIGIO is the watches' to count: its handler is set once, where nothing else in the
// program has taken the signal.
bool countsWatchSignals()
{
    static const bool counts = [] {
        struct sigaction before = {};
        if (::sigaction(SIGIO, nullptr, &before) != 0 || before.sa_handler != SIG_DFL
            || (before.sa_flags & SA_SIGINFO)) {
            return false;
        }
        struct sigaction action = {};
        action.sa_handler = onWatchSignal;
        sigemptyset(&action.sa_mask);
        // Calls in progress finish instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        return ::sigaction(SIGIO, &action, nullptr) == 0;
    }();
    return counts;
}

// Has the system signal every change in the folder open at fd to the calling thread; false where
// the thread would not take the signal or the system gives no such watch.
bool signalChangesToThisThread(int fd)
{
    sigset_t blocked;
    if (!countsWatchSignals() || ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0
        || sigismember(&blocked, SIGIO) != 0) {
        return false;
    }
    // Entries made, removed and renamed only: a change of a file's attributes never changes
    // which file a name is, and a watch of them would cost the system a walk over every entry of
    // the folder it knows. The watch names the process as the signal's receiver; the thread is
    // named after it.
    const f_owner_ex owner { F_OWNER_TID, ::gettid() };
    return ::fcntl(fd, F_NOTIFY, DN_CREATE | DN_DELETE | DN_RENAME | DN_MULTISHOT) == 0
        && ::fcntl(fd, F_SETOWN_EX, &owner) == 0;
}

} // namespace

SystemHandle watchFolderChanges(int dirFd, const char *path)
{
    Descriptor folder(::openat(dirFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (!folder.valid() || !signalChangesToThisThread(folder.get())) {
        return {};
    }
    return SystemHandle(folder.release());
}

unsigned folderChangeSignals()
{
    return watchSignals.load();
}

} // namespace tarvolin::posix
