#include "posix.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace tarvolin::posix {
namespace {

// What changes which entry a name in the folder is.
constexpr uint32_t entryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The last listing's numbers and the watch on its folder.
struct Kept
{
    std::mutex mutex;
    Descriptor watches;
    int watch = -1;
    // Counts the listings begun, so that one overtaken by another keeps nothing.
    quint64 generation = 0;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed {};
    std::optional<EntryNumbers> numbers;

    // Whether the watch reported anything since the last call; every report is read.
    bool reported()
    {
        alignas(inotify_event) char events[4096];
        bool any = false;
        for (;;) {
            const ssize_t n = ::read(watches.get(), events, sizeof events);
            if (n <= 0) {
                return any || n == 0 || errno != EAGAIN;
            }
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                any = any || event->wd == watch || (event->mask & IN_Q_OVERFLOW);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    void forget()
    {
        numbers.reset();
        if (watch >= 0) {
            ::inotify_rm_watch(watches.get(), watch);
            watch = -1;
        }
    }
};

Kept &kept()
{
    static Kept instance;
    return instance;
}

bool sameChange(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool keepsNumbers(int dirFd)
{
    struct statfs store;
    return ::fstatfs(dirFd, &store) == 0 && store.f_type != FUSE_SUPER_MAGIC
        && store.f_type != MSDOS_SUPER_MAGIC && store.f_type != EXFAT_SUPER_MAGIC;
}

ListedNumbers::ListedNumbers(int dirFd)
{
    struct stat folder;
    if (!keepsNumbers(dirFd) || ::fstat(dirFd, &folder) != 0) {
        return;
    }
    Kept &k = kept();
    const std::lock_guard lock(k.mutex);
    k.forget();
    m_generation = ++k.generation;
    if (!k.watches.valid()) {
        k.watches.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    }
    // The descriptor's own folder, whatever its path leads to by now.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", dirFd);
    k.watch = k.watches.valid() ? ::inotify_add_watch(k.watches.get(), self, entryChanges) : -1;
    if (k.watch < 0) {
        return;
    }
    // Reports from before this listing are no concern of it.
    k.reported();
    k.device = folder.st_dev;
    k.inode = folder.st_ino;
    k.changed = folder.st_ctim;
    m_watching = true;
}

void ListedNumbers::keep()
{
    Kept &k = kept();
    const std::lock_guard lock(k.mutex);
    if (m_watching && k.generation == m_generation) {
        k.numbers = std::move(m_numbers);
    }
}

std::optional<EntryNumbers> takeListedNumbers(int dirFd)
{
    Kept &k = kept();
    const std::lock_guard lock(k.mutex);
    if (!k.numbers) {
        return std::nullopt;
    }
    struct stat folder;
    if (::fstat(dirFd, &folder) != 0 || folder.st_dev != k.device || folder.st_ino != k.inode) {
        return std::nullopt;
    }
    // The folder's change time besides the watch, for a store that others change from elsewhere.
    std::optional<EntryNumbers> taken;
    if (sameChange(folder.st_ctim, k.changed) && !k.reported()) {
        taken = std::move(k.numbers);
    }
    k.forget();
    return taken;
}

} // namespace tarvolin::posix
