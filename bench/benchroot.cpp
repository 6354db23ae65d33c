/*
 * Builds, checks and removes the folders the benchmarks work on: flat ones, trees of subfolders,
 * chains nested deeper than a path can name, and sites of HTML pages. A BenchRoot owns one
 * temporary folder, hands out numbered subfolders of it and removes the whole in its destructor;
 * the add functions then fill such a subfolder. Files and the links to them take their names from
 * the same function, so the two agree. Paths are joined by plain concatenation, so a folder passed
 * in has to end with the separator.
 */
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

// Reads errno for the message, so it has to be called straight after the system call that failed,
// before another one overwrites the value.
[[noreturn]] void fail(const char *what, const QByteArray &path)
{
    throw std::runtime_error(
        std::string(what) + ' ' + path.toStdString() + ": " + std::strerror(errno));
}

} // namespace

QByteArray bildName(int k)
{
    // The fixed text takes 23 characters and the number at least five, so even a ten-digit number
    // fits the 64 bytes. Up to 99999 the padding makes byte order and number order the same.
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
    // mkdtemp replaces the six X in place, so afterwards pattern holds the name of the folder
    // really made.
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
    // The mount table lists resolved paths, so a symbolic link in m_path would hide the right
    // mount; if resolving fails, the path is used as it stands.
    const QByteArray path = real ? withTrailingSeparator(QByteArray(real.get())) : m_path;
    const Result<std::vector<posix::MountEntry>> mountInfo = posix::readMountInfo();
    if (!mountInfo) {
        return "unknown";
    }
    QByteArray best;
    QByteArray bestPoint;
    for (const posix::MountEntry &entry : *mountInfo) {
        const QByteArray &point = entry.mountPoint;
        // The separators keep a mount at /mnt/a from matching a folder in /mnt/ab. With >= a later
        // entry for the same point wins, since it is mounted over the earlier one.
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
    // The counter only goes up, so a removed folder's number is not used again: run-1, run-2 and
    // so on.
    const QByteArray folder = m_path + "run-" + QByteArray::number(++m_made);
    if (::mkdir(folder.constData(), 0755) != 0) {
        fail("cannot make", folder);
    }
    const posix::Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        fail("cannot open", folder);
    }
    for (const QByteArray &name : files) {
        // O_EXCL makes a name given twice an error, where otherwise the folder would quietly hold
        // fewer files than the list. Each descriptor is closed at the end of its turn.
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

QByteArray folderName(int k)
{
    char name[64];
    std::snprintf(name, sizeof name, "Ordner Nummer %04d", k);
    return QByteArray(name);
}

int addTreeFolders(const QByteArray &folder, int files)
{
    // 1000 files give 10 subfolders of 100 files; 30 files give one subfolder of 30.
    const int folders = std::max(1, files / 100);
    const std::vector<QByteArray> names = bildNames(std::min(files, 100));
    for (int k = 1; k <= folders; ++k) {
        const QByteArray sub = folder + folderName(k) + '/';
        if (::mkdir(sub.constData(), 0755) != 0) {
            fail("cannot make", sub);
        }
        for (const QByteArray &name : names) {
            const QByteArray path = sub + name;
            const posix::Descriptor file(
                ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            if (!file.valid()) {
                fail("cannot make", path);
            }
        }
    }
    return folders;
}

void addDeepTree(const QByteArray &folder, int depth)
{
    // Through descriptors: the deeper folders have paths longer than the system takes.
    posix::Descriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 1; level <= depth && fd.valid(); ++level) {
        // The given folder is itself level 1, so "D" is first made at level 2: a depth of 3 puts
        // A.TXT into folder, D and D/D.
        if (level > 1) {
            if (::mkdirat(fd.get(), "D", 0755) != 0) {
                fail("cannot make a folder in", folder);
            }
            // The new folder is opened through the old descriptor before the assignment replaces
            // that one, so only one level is held open from turn to turn.
            fd = posix::Descriptor(::openat(fd.get(), "D", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        const posix::Descriptor file(
            ::openat(fd.get(), "A.TXT", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!file.valid()) {
            fail("cannot make a file in", folder);
        }
    }
}

bool deepTreeHolds(const QByteArray &folder, int depth, const QByteArray &file)
{
    posix::Descriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 1; level <= depth; ++level) {
        // A descriptor that could not be opened is turned into a failure here, so a missing level
        // and an unreadable one both end in the same false.
        const Result<posix::Directory> dir
            = fd.valid() ? posix::openDirectoryAt(fd.get()) : Result<posix::Directory>(Failure {});
        if (!dir) {
            return false;
        }
        std::vector<QByteArray> names;
        (void)posix::forEachEntry(
            dir->get(), [&](const dirent &entry) { names.emplace_back(entry.d_name); });
        // The whole list is compared, so a leftover entry fails the check as much as a missing
        // one. Both lists are sorted because the file may fall on either side of "D": A.TXT comes
        // before it, a.txt after it.
        std::vector<QByteArray> expected { file };
        if (level < depth) {
            expected.emplace_back("D");
        }
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        if (names != expected) {
            return false;
        }
        // The last level has no "D", so this open fails there; the loop ends before the invalid
        // descriptor is used.
        fd = posix::Descriptor(::openat(fd.get(), "D", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return true;
}

std::vector<QByteArray> entriesOf(const QByteArray &folder)
{
    Result<std::vector<QByteArray>> names = posix::sortedEntryNames(folder);
    // A folder that cannot be read gives the same empty list as an empty folder.
    return names ? std::move(names).value() : std::vector<QByteArray>();
}

QByteArray sitePage(int page, int files, bool lower)
{
    // A page of the size a hand-made one has: some text around its links.
    static const QByteArray text = QByteArray("<p>Ein Tag am Meer, mit Blick auf die Insel und "
                                              "den Hafen im Abendlicht.</p>\n")
                                       .repeated(20);
    QByteArray html = "<!doctype html>\n<html><head><meta charset=\"utf-8\">"
                      "<link rel=\"stylesheet\" href=\"/stil.css\"></head><body>\n"
        + text;
    for (int j = 0; j < 10; ++j) {
        // Numbers wrap round at files, which must be at least 1: with 100 files page 0 links 1 to
        // 10 and page 9 links 91 to 100, while with 5 files page 0 links 1 to 5 twice.
        const int k = (page * 10 + j) % files + 1;
        QByteArray name = bildName(k).replace(" ", "%20");
        // Lower-casing comes after the blanks are escaped, which does no harm because %20 has no
        // letters. With j at 9, page 0 links file 10 as bild%20nummer%2000010%20urlaub.jpg.
        if (j == 9 || lower) {
            name = name.toLower();
        }
        html += "<a href=\"../" + name + "\"><img src=\"../" + name + "\" alt=\"Bild\"></a>\n";
    }
    return html + "<a href=\"https://example.org/\">anderswo</a></body></html>\n";
}

QByteArray sitePagePath(int page)
{
    // Pages count from 0 but are named from 1: page 99 is seiten-1/seite-100.html and page 100 is
    // seiten-2/seite-101.html.
    return "seiten-" + QByteArray::number(page / 100 + 1) + "/seite-" + QByteArray::number(page + 1)
        + ".html";
}

int addSitePages(const QByteArray &folder, int files)
{
    const int pages = std::max(1, files / 10);
    for (int page = 0; page < pages; ++page) {
        const QByteArray seiten = folder + "seiten-" + QByteArray::number(page / 100 + 1) + '/';
        // The subfolder is made with its first page, at 0, 100, 200 and so on; this division has
        // to stay the same as in sitePagePath, or the pages are opened in a folder that does not
        // exist.
        if (page % 100 == 0 && ::mkdir(seiten.constData(), 0755) != 0) {
            fail("cannot make", seiten);
        }
        const QByteArray html = sitePage(page, files);
        const QByteArray path = folder + sitePagePath(page);
        const posix::Descriptor file(
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        // A write that takes only part of the page counts as a failure too.
        if (!file.valid()
            || ::write(file.get(), html.constData(), size_t(html.size())) != html.size()) {
            fail("cannot write", path);
        }
    }
    return pages;
}

} // namespace tarvolin::bench
