#pragma once

#include "entrynumbers.h"
#include "failure.h"
#include "systemhandle.h"

#include <QByteArray>
#include <QByteArrayView>

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvolin {

// errno as a failure.
FailureKind failureKindFromErrno(int err);
Failure failureFromErrno(int err);

} // namespace tarvolin

// The few POSIX resources the program, its tests and its benchmark hold, each owned in one way.
namespace tarvolin::posix {

// Owns a file descriptor and closes it when it goes.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    Descriptor(Descriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    { }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(m_fd, -1); }
    // Closes the descriptor held, if any, and holds fd instead.
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

struct DirectoryCloser
{
    void operator()(DIR *dir) const;
};

// Owns a directory stream and closes it, with its descriptor, when it goes.
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// Opens a directory stream on folder.
Result<Directory> openDirectory(const QByteArray &folder);
// Opens a directory stream that reads the folder dirFd is open on from its first entry; dirFd
// itself stays open and usable.
Result<Directory> openDirectoryAt(int dirFd);

// Calls f(const dirent &) for each entry of dir other than "." and "..", and tells whether the
// reading ended without an error.
template <typename F> Status forEachEntry(DIR *dir, F &&f)
{
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            return errno == 0 ? Status() : Status(failureFromErrno(errno));
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            f(*entry);
        }
    }
}

// Where an entry lies: its device and the mount it is reached through. Two mounts of the same
// file system (a bind mount) share the device but not the mount; a kernel before 5.8 does not
// tell the mount, and then the device alone tells them apart.
struct MountIdentity
{
    quint64 device = 0;
    std::optional<quint64> mount;

    bool operator==(const MountIdentity &other) const = default;
};
// Of the entry name in the folder dirFd is open on, a link not followed; name empty: of the
// folder itself.
std::optional<MountIdentity> mountIdentityOf(int dirFd, const char *name);

// Has the system signal each entry made, removed or renamed in the folder path names (relative
// to dirFd) to the calling thread, for as long as the handle lives: a change the thread makes
// itself is counted before its call returns, another program's before the thread's next call
// returns. Such a watch (dnotify) is given up without waiting for the system, where closing an
// inotify descriptor waits milliseconds for the release of its watches, also at the program's
// end. None where the thread would not take the signal or the system gives no such watch.
SystemHandle watchFolderChanges(int dirFd, const char *path);
// How many of those signals came so far, to any watch of the process; a burst counts once.
unsigned folderChangeSignals();

// Whether the store of the folder dirFd is open on keeps its entries' numbers for good: not FUSE
// stores, FAT or exFAT, which make them up anew.
bool keepsNumbers(int dirFd);

// The numbers of a folder's entries as a listing read them, kept for the run that follows it
// (Folder::identityOf), so that the run need not read the folder again: a watch set on the folder
// before it is read tells whether anything changed there since. Only the last listing's are kept.
class ListedNumbers
{
public:
    // Before the folder dirFd is open on is read; nothing is kept where its store keeps no
    // numbers or the folder cannot be watched.
    explicit ListedNumbers(int dirFd);
    void add(const dirent &entry)
    {
        if (m_watching) {
            m_numbers.add(QByteArrayView(entry.d_name), quint64(entry.d_ino));
        }
    }
    // Once every entry is read: kept in place of the last listing's.
    void keep();

private:
    bool m_watching = false;
    quint64 m_generation = 0;
    EntryNumbers m_numbers;
};
// The numbers the last listing kept, where it read the folder dirFd is open on and nothing there
// changed since; they are given up to the caller.
std::optional<EntryNumbers> takeListedNumbers(int dirFd);

// Lets the process hold as many descriptors as the system allows it: a walk holds one for each
// folder between the root and the one in hand.
void allowManyDescriptors();

// The names of folder's entries other than "." and "..", sorted by their bytes.
Result<std::vector<QByteArray>> sortedEntryNames(const QByteArray &folder);

// The whole content of the file at path.
Result<QByteArray> readWholeFile(const QByteArray &path);
// Everything fd reads from where it stands to its end.
Result<QByteArray> readToEnd(int fd);

// Undoes the octal escapes with which the mount table writes blank, tab, line feed and backslash
// in a path: "\040", "\011", "\012" and "\134".
QByteArray unescapeOctal(QByteArrayView field);

// One line of the mount table in the form of /proc/self/mountinfo.
struct MountEntry
{
    QByteArray device; // "major:minor"
    QByteArray mountPoint; // unescaped
    QByteArray type;
};

// The entries of a text in the form of /proc/self/mountinfo; lines not in that form are left out.
std::vector<MountEntry> parseMountInfo(QByteArrayView text);
// This process's mount table as it is now.
Result<std::vector<MountEntry>> readMountInfo();

} // namespace tarvolin::posix
