/*
 * Makes the folders the benchmark measures in and removes them again. A BenchRoot takes a unique
 * folder from mkdtemp, makeFolder fills numbered subfolders of it with empty files and folders and
 * flushes them to the store, and the destructor removes what is left. The file names follow from a
 * number alone, so the expected outcome of a run can be worked out and compared with entriesOf. A
 * system call that fails while a folder is built ends in fail, which throws with errno's text.
 */
#include "benchfolder.h"

#include "support/removetree.h"

#include "platform/nativename.h"

#include <QFile>
#include <QList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace tarvolin::bench {
namespace {

[[noreturn]] void fail(const char *what, const QByteArray &path)
{
    throw std::runtime_error(
        std::string(what) + ' ' + path.toStdString() + ": " + std::strerror(errno));
}

} // namespace

QByteArray bildName(int k)
{
    char name[64];
    std::snprintf(name, sizeof name, "Bild Nummer %05d Urlaub.JPG", k);
    return QByteArray(name);
}

std::vector<QByteArray> bildNames(int count)
{
    std::vector<QByteArray> names;
    names.reserve(size_t(count));
    for (int k = 1; k <= count; ++k) {
        names.push_back(bildName(k));
    }
    return names;
}

BenchRoot::BenchRoot(const QByteArray &parent)
{
    // mkdtemp writes the six letters it picks over the X's in place, so this must be a writable
    // buffer of our own; afterwards it holds the real path.
    QByteArray pattern = withTrailingSeparator(parent) + "tarvolin-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        fail("cannot make a folder in", parent);
    }
    m_path = withTrailingSeparator(pattern);
}

BenchRoot::~BenchRoot()
{
    test::removeTree(m_path);
}

QByteArray BenchRoot::fileSystem() const
{
    // The mount whose point is the longest prefix of the folder's real path.
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(m_path.constData(), nullptr), &std::free);
    const QByteArray path = real ? withTrailingSeparator(QByteArray(real.get())) : m_path;
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountInfo.open(QIODevice::ReadOnly)) {
        return "unknown";
    }
    QByteArray best;
    QByteArray bestPoint;
    // Fields are parted by single blanks: the mount point is the fifth, and the type follows the
    // lone "-", which has to be searched for because a varying number of optional fields stands
    // before it.
    for (const QByteArray &line : mountInfo.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size()) {
            continue;
        }
        const QByteArray point = fields.at(4);
        // The separator at the end keeps a mount at /mnt/a from matching /mnt/ab/. With ">=" the
        // later of two mounts on the same point wins, which is the one that covers the other.
        if (path.startsWith(withTrailingSeparator(point)) && point.size() >= bestPoint.size()) {
            bestPoint = point;
            best = fields.at(dash + 1) + " (" + point + ')';
        }
    }
    return best.isEmpty() ? QByteArray("unknown") : best;
}

QByteArray BenchRoot::makeFolder(
    const std::vector<QByteArray> &files, const std::vector<QByteArray> &folders)
{
    // The counter only grows, so a path is not used twice even after removeFolder.
    const QByteArray folder = m_path + "run-" + QByteArray::number(++m_made);
    if (::mkdir(folder.constData(), 0755) != 0) {
        fail("cannot make", folder);
    }
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        fail("cannot open", folder);
    }
    // O_EXCL turns a name that is already there into an error, so a duplicate in files throws
    // instead of leaving fewer files than asked for.
    for (const QByteArray &name : files) {
        const int fd
            = ::openat(dirFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            ::close(dirFd);
            fail("cannot make", folder + '/' + name);
        }
        ::close(fd);
    }
    for (const QByteArray &name : folders) {
        if (::mkdirat(dirFd, name.constData(), 0755) != 0) {
            ::close(dirFd);
            fail("cannot make", folder + '/' + name);
        }
    }
    ::syncfs(dirFd);
    ::close(dirFd);
    return withTrailingSeparator(folder);
}

void BenchRoot::removeFolder(const QByteArray &folder)
{
    test::removeTree(folder);
}

void BenchRoot::sync() const
{
    const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

std::vector<QByteArray> entriesOf(const QByteArray &folder)
{
    std::vector<QByteArray> names;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.constData()), ::closedir);
    if (!dir) {
        return names;
    }
    while (const dirent *entry = ::readdir(dir.get())) {
        // Other dot names stay in the list, so a hidden file left behind by a run shows up in a
        // comparison.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tarvolin::bench
