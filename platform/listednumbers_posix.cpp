#include "posix.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace tarvolin::posix {
namespace {

// The last listing's numbers and the watch on its folder.
struct Kept
{
    std::mutex mutex;
    SystemHandle watch;
    // The thread the watch signals to, and the signals counted when it began.
    std::thread::id thread;
    unsigned signalsAtListing = 0;
    // Counts the listings begun, so that one overtaken by another keeps nothing.
    quint64 generation = 0;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed {};
    std::optional<EntryNumbers> numbers;

    // Whether the folder may have changed since the watch began. Only the thread that set it is
    // told of a change in time.
    bool mayHaveChanged() const
    {
        return thread != std::this_thread::get_id() || folderChangeSignals() != signalsAtListing;
    }

    void forget()
    {
        numbers.reset();
        watch.reset();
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
    k.watch = watchFolderChanges(dirFd, ".");
    if (!k.watch.valid()) {
        return;
    }
    k.thread = std::this_thread::get_id();
    k.signalsAtListing = folderChangeSignals();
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
    if (sameChange(folder.st_ctim, k.changed) && !k.mayHaveChanged()) {
        taken = std::move(k.numbers);
    }
    k.forget();
    return taken;
}

} // namespace tarvolin::posix
