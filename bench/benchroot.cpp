#include "benchroot.h"

#include "platform/posix.h"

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
    const Result<std::vector<posix::MountEntry>> mountInfo = posix::readMountInfo();
    if (!mountInfo) {
        return "unknown";
    }
    QByteArray best;
    QByteArray bestPoint;
    for (const posix::MountEntry &entry : *mountInfo) {
        const QByteArray &point = entry.mountPoint;
        if (path.startsWith(withTrailingSeparator(point)) && point.size() >= bestPoint.size()) {
            bestPoint = point;
            best = entry.type + " (" + point + ')';
        }
    }
    return best.isEmpty() ? QByteArray("unknown") : best;
}

QByteArray BenchRoot::makeFolder(
    const std::vector<QByteArray> &files, const std::vector<QByteArray> &folders)
{
    const QByteArray folder = m_path + "run-" + QByteArray::number(++m_made);
    if (::mkdir(folder.constData(), 0755) != 0) {
        fail("cannot make", folder);
    }
    const posix::Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        fail("cannot open", folder);
    }
    for (const QByteArray &name : files) {
        const posix::Descriptor file(
            ::openat(dir.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!file.valid()) {
            fail("cannot make", folder + '/' + name);
        }
    }
    for (const QByteArray &name : folders) {
        if (::mkdirat(dir.get(), name.constData(), 0755) != 0) {
            fail("cannot make", folder + '/' + name);
        }
    }
    ::syncfs(dir.get());
    return withTrailingSeparator(folder);
}

void BenchRoot::removeFolder(const QByteArray &folder)
{
    test::removeTree(folder);
}

void BenchRoot::sync() const
{
    const posix::Descriptor dir(::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        ::syncfs(dir.get());
    }
}

std::vector<QByteArray> entriesOf(const QByteArray &folder)
{
    Result<std::vector<QByteArray>> names = posix::sortedEntryNames(folder);
    return names ? std::move(names).value() : std::vector<QByteArray>();
}

} // namespace tarvolin::bench
