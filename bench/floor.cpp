/*
 * Does the program's kinds of work with little more than bare system calls, as a lower bound for
 * the benchmarks to compare with. The rename functions open the folder once, work relative to that
 * descriptor with names built in fixed buffers, and return how many files failed instead of
 * stopping at the first. They differ in the steps spent on each file: one rename, two through a
 * temporary name, or four with reserved names. The others list a folder, walk a nested chain or
 * read a site's pages.
 */
#include "floor.h"

#include "platform/journal.h"
#include "platform/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace tarvolin::bench {
namespace {

// Fails when to already exists, where a plain rename would replace that file without a word.
int renameNoReplace(int dirFd, const char *from, const char *to)
{
    return int(::syscall(SYS_renameat2, dirFd, from, dirFd, to, RENAME_NOREPLACE));
}

// Writes the ASCII lower-case form of from into to, which holds NAME_MAX + 1 bytes.
void lowerCase(const char *from, char *to)
{
    size_t k = 0;
    for (; from[k] != '\0'; ++k) {
        const char c = from[k];
        // Only the bytes A to Z change, so an umlaut in UTF-8 stays as it is: "Ä.JPG" becomes
        // "Ä.jpg". The length stays the same, which is why a buffer of NAME_MAX + 1 is enough.
        to[k] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    to[k] = '\0';
}

} // namespace

int floorLowerCase(
    const QByteArray &folder, const std::vector<QByteArray> &names, RunJournal *journal)
{
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int failed = 0;
    char to[NAME_MAX + 1];
    for (const QByteArray &name : names) {
        lowerCase(name.constData(), to);
        // The journal gets the entry before the rename; where it cannot take it, the file keeps
        // its name, so no rename is made that the journal was not told of.
        if (journal && !journal->add(folder, name, to)) {
            ++failed;
            continue;
        }
        if (renameNoReplace(dirFd, name.constData(), to) != 0) {
            ++failed;
        }
    }
    ::close(dirFd);
    return failed;
}

int floorLowerCaseThroughTemporary(const QByteArray &folder, const std::vector<QByteArray> &names)
{
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int failed = 0;
    char to[NAME_MAX + 1];
    for (const QByteArray &name : names) {
        lowerCase(name.constData(), to);
        // The second rename frees ".t" again, so one temporary name serves the files one after
        // another.
        if (::renameat(dirFd, name.constData(), dirFd, ".t") != 0
            || ::renameat(dirFd, ".t", dirFd, to) != 0) {
            ++failed;
        }
    }
    ::close(dirFd);
    return failed;
}

int floorLowerCaseReservedThroughTemporary(
    const QByteArray &folder, const std::vector<QByteArray> &names)
{
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int failed = 0;
    static constexpr char prefix[] = ".tarvolin~";
    // One buffer holds both names: to points just behind the ten characters of the prefix, so
    // lower-casing "A.JPG" into it gives "a.jpg" at to and ".tarvolin~a.jpg" at temporary.
    char temporary[sizeof prefix - 1 + NAME_MAX + 1];
    std::memcpy(temporary, prefix, sizeof prefix - 1);
    char *to = temporary + sizeof prefix - 1;
    for (const QByteArray &name : names) {
        lowerCase(name.constData(), to);
        // mknodat fails on a name that is taken, so the empty file it makes reserves the name, and
        // the rename that follows replaces only this placeholder. The chain stops at the first
        // step that fails.
        if (::mknodat(dirFd, temporary, S_IFREG | 0600, 0) != 0
            || ::renameat(dirFd, name.constData(), dirFd, temporary) != 0
            || ::mknodat(dirFd, to, S_IFREG | 0600, 0) != 0
            || ::renameat(dirFd, temporary, dirFd, to) != 0) {
            ++failed;
        }
    }
    ::close(dirFd);
    return failed;
}

int floorBlanks(
    const QByteArray &folder, const std::vector<QByteArray> &names, const QByteArray &logPath)
{
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int failed = 0;
    char to[NAME_MAX + 1];
    char row[PATH_MAX + 64];
    for (const QByteArray &name : names) {
        const char *from = name.constData();
        size_t length = 0;
        bool blank = false;
        for (const char *p = from; *p != '\0'; ++p) {
            if (*p == ' ') {
                blank = true;
            } else {
                // Leaving out blanks can only shorten the name, so to cannot overflow: "Bild
                // 1.JPG" becomes "Bild1.JPG".
                to[length++] = *p;
            }
        }
        to[length] = '\0';
        if (renameNoReplace(dirFd, from, to) != 0) {
            ++failed;
            continue;
        }
        if (!blank || logPath.isEmpty()) {
            continue;
        }
        const std::time_t now = std::time(nullptr);
        std::tm local;
        ::localtime_r(&now, &local);
        // tm_mon counts from 0 and tm_year from 1900, hence the additions. The old name follows
        // folder directly, so folder has to end with the separator.
        const int size = std::snprintf(row, sizeof row,
            "%02d.%02d.%04d    %02d:%02d         %s%s\r\n", local.tm_mday, local.tm_mon + 1,
            local.tm_year + 1900, local.tm_hour, local.tm_min, folder.constData(), from);
        // The log is opened and closed again for each row, so that cost is part of what is
        // measured.
        const int logFd
            = ::open(logPath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (logFd >= 0) {
            if (::write(logFd, row, size_t(size)) != size) {
                ++failed;
            }
            ::close(logFd);
        }
    }
    ::close(dirFd);
    return failed;
}

std::vector<QByteArray> bareListing(const QByteArray &folder)
{
    std::vector<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        // The entry's own type is used, which saves a stat for each file.
        if (entry->d_name[0] != '.' && entry->d_type != DT_DIR) {
            names.emplace_back(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        }
    }
    ::closedir(dir);
    sortNames(names);
    return names;
}

int floorDeepTree(const QByteArray &folder, bool rename)
{
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int folders = 0;
    char to[NAME_MAX + 1];
    while (fd >= 0) {
        ++folders;
        // closedir closes the descriptor it was given, so the listing gets a duplicate; fd itself
        // is still needed for the renames and for opening the next level.
        DIR *dir = ::fdopendir(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        char inside[NAME_MAX + 1] = "";
        while (const dirent *entry = dir ? ::readdir(dir) : nullptr) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            if (entry->d_type == DT_DIR) {
                // The name is copied because the entry is gone once the directory is closed. Only
                // the last subfolder seen is kept, which suits a chain with one folder per level.
                std::strcpy(inside, entry->d_name);
            } else if (rename) {
                lowerCase(entry->d_name, to);
                // A renamed file may turn up again in the same listing; its target then exists
                // already, so the second try changes nothing.
                renameNoReplace(fd, entry->d_name, to);
            }
        }
        if (dir) {
            ::closedir(dir);
        }
        // The next level is opened relative to this one before this one is closed, so no long path
        // is ever built. Without a subfolder next is -1, which ends the loop.
        const int next = inside[0] == '\0'
            ? -1
            : ::openat(fd, inside, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return folders;
}

int bareSiteRead(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        return 0;
    }
    int pages = 0;
    std::vector<char> buffer(64 * 1024);
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const QByteArray path = folder + entry->d_name;
        if (entry->d_type == DT_DIR) {
            // The separator is added because each level appends entry names directly to folder.
            pages += bareSiteRead(path + '/');
        } else if (path.endsWith(".html")) {
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                // The content is read to the end and dropped, since only the cost of reading
                // counts here.
                while (::read(fd, buffer.data(), buffer.size()) > 0) { }
                ::close(fd);
                ++pages;
            }
        }
    }
    ::closedir(dir);
    return pages;
}

} // namespace tarvolin::bench
