// A whole site that nobody here wrote, mended by the built program: the HTML documentation of
// Sphinx as Debian ships it in the package sphinx-doc (137 pages, pictures, style sheets),
// fetched by `apt-get download sphinx-doc` and unpacked by `dpkg-deb -x` into the test's own
// folder; where either cannot be had (no network, no apt) the test is skipped and says so. Its
// pictures and style sheets are given names as a camera and Windows give them; a link checker
// of the test's own, which reads the pages with patterns of its own and looks each link up
// byte for byte, stands beside the program.
//
// It takes about 2 s (the download and the unpacking, then four runs of the program over 12 MB).

#include "support/tempdir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarvolin {
namespace {

const QString package = QStringLiteral("sphinx-doc");
const QByteArray siteInPackage = "usr/share/doc/sphinx-doc/html/";

struct Ran
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Ran runProgram(const QString &program, const QStringList &arguments, const QString &folder,
    const QProcessEnvironment &environment, int timeout = 60'000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput(), process.readAllStandardError() };
}

// Every entry below root (files, folders and links, not following them): path from root, and a
// file's content or a link's target.
std::map<QByteArray, QByteArray> snapshot(const QByteArray &root)
{
    std::map<QByteArray, QByteArray> entries;
    QDirIterator it(QFile::decodeName(root),
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QByteArray path = QFile::encodeName(info.filePath()).mid(root.size());
        if (info.isSymLink()) {
            entries[path] = "-> " + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            entries[path + '/'] = {};
        } else {
            entries[path] = test::contentOf(QFile::encodeName(info.filePath()));
        }
    }
    return entries;
}

// One reference a page holds, as the test's own checker reads it: where its value stands in
// the page's bytes, and whether the file it names is there, byte for byte, or only in another
// letter case.
struct Link
{
    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArray value;
    bool judged = false; // a link into the site
    bool found = false;
    bool foundIgnoringCase = false;
};

bool isPage(const QByteArray &path)
{
    return path.endsWith(".html") || path.endsWith(".css") || path.endsWith(".CSS");
}

// The values of href and src in a page, of url() and @import in a style sheet.
std::vector<Link> valuesIn(const QByteArray &page, bool styleSheet)
{
    static const QRegularExpression html(
        QStringLiteral("\\b(?:href|src)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    static const QRegularExpression css(QStringLiteral(
        "url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\"'\\s]*))\\s*\\)|@import\\s+\"([^\"]*)\""));
    // Latin-1, so that each character is one byte of the page.
    const QString text = QString::fromLatin1(page);
    std::vector<Link> links;
    auto matches = (styleSheet ? css : html).globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        for (int group = 1; group <= match.lastCapturedIndex(); ++group) {
            if (match.capturedStart(group) >= 0) {
                Link link;
                link.begin = match.capturedStart(group);
                link.end = match.capturedEnd(group);
                link.value = page.mid(link.begin, link.end - link.begin);
                links.push_back(link);
                break;
            }
        }
    }
    return links;
}

// The site's paths, each in lower case, for the lookup that ignores case.
std::set<QByteArray> lowerCasePaths(const std::map<QByteArray, QByteArray> &entries)
{
    std::set<QByteArray> paths;
    for (const auto &[path, content] : entries) {
        QByteArray plain = path;
        if (plain.endsWith('/')) {
            plain.chop(1);
        }
        paths.insert(plain.toLower());
    }
    return paths;
}

// The links of every page of the site at root, each judged.
std::map<QByteArray, std::vector<Link>> checkLinks(const QByteArray &root)
{
    const std::map<QByteArray, QByteArray> entries = snapshot(root);
    const std::set<QByteArray> lower = lowerCasePaths(entries);
    std::map<QByteArray, std::vector<Link>> site;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    for (const auto &[path, content] : entries) {
        if (!isPage(path) || content.startsWith("-> ")) {
            continue;
        }
        std::vector<Link> links = valuesIn(content, !path.endsWith(".html"));
        const QByteArray folder = path.left(path.lastIndexOf('/') + 1);
        for (Link &link : links) {
            QByteArray value = link.value;
            value.replace("&amp;", "&");
            value = value.left(value.indexOf('#') < 0 ? value.size() : value.indexOf('#'));
            value = value.left(value.indexOf('?') < 0 ? value.size() : value.indexOf('?'));
            if (value.isEmpty() || value.startsWith("//")
                || scheme.match(QString::fromLatin1(value)).hasMatch()) {
                continue;
            }
            const QByteArray decoded = QByteArray::fromPercentEncoding(value);
            const QString joined = decoded.startsWith('/') ? QString::fromUtf8(decoded.mid(1))
                                                           : QString::fromUtf8(folder + decoded);
            const QString clean = QDir::cleanPath(joined);
            if (clean.startsWith(QStringLiteral(".."))) {
                continue;
            }
            QByteArray target = clean == QStringLiteral(".") ? QByteArray() : clean.toUtf8();
            link.judged = true;
            struct stat st;
            link.found = ::lstat((root + target).constData(), &st) == 0;
            link.foundIgnoringCase = link.found || lower.count(target.toLower()) > 0;
        }
        site[path] = std::move(links);
    }
    return site;
}

// A page with the value of every link left out: what must stay the same when the links are
// rewritten.
QByteArray withoutLinks(const QByteArray &page, const std::vector<Link> &links)
{
    QByteArray rest;
    qsizetype at = 0;
    for (const Link &link : links) {
        rest += page.mid(at, link.begin - at);
        at = link.end;
    }
    return rest + page.mid(at);
}

// "agogo.png" as a camera and Windows name it: "Agogo.PNG".
QByteArray mixedName(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return name.left(1).toUpper() + name.mid(1, dot - 1) + name.mid(dot).toUpper();
}

class RealSite : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = QFile::decodeName(work.path());
        const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
        const Ran fetched = runProgram(QStringLiteral("apt-get"),
            { QStringLiteral("download"), QStringLiteral("-q"), package }, folder, plain);
        const QStringList debs
            = QDir(folder).entryList({ package + QStringLiteral("_*.deb") }, QDir::Files);
        if (fetched.status != 0 || debs.size() != 1) {
            GTEST_SKIP() << "apt-get download " << package.toStdString()
                         << " failed: " << fetched.err.toStdString();
        }
        const Ran unpacked = runProgram(QStringLiteral("dpkg-deb"),
            { QStringLiteral("-x"), debs.first(), QStringLiteral("paket") }, folder, plain);
        ASSERT_EQ(unpacked.status, 0) << unpacked.err.toStdString();
        root = work.path() + "site/";
        ASSERT_EQ(::rename((work.path() + "paket/" + siteInPackage).constData(),
                      QByteArray(root).chopped(1).constData()),
            0);
        environment.insert(QStringLiteral("HOME"), folder);
        environment.insert(QStringLiteral("XDG_STATE_HOME"), folder + QStringLiteral("state"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("keine-anzeige"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.remove(QStringLiteral("DISPLAY"));
    }

    Ran tarvolin(const QStringList &arguments) const
    {
        return runProgram(QStringLiteral(TARVOLIN_EXECUTABLE), arguments,
            QFile::decodeName(work.path()), environment);
    }

    // Gives the pictures and style sheets names as a camera and Windows give them, and the
    // folder of the pictures a capital: "_Images/Agogo.PNG". The pages are written for those
    // names, as their author would have, except the links to every fifth, which still name it
    // as it was and now miss it only by letter case.
    void mixNames()
    {
        std::map<QByteArray, QByteArray> renamed; // old path -> new path, from the root
        std::set<QByteArray> stale; // old paths whose links stay as they were
        int k = 0;
        for (const QByteArray folder : { "_images/", "_static/" }) {
            for (const QByteArray &name : test::entriesOf(root + folder)) {
                struct stat st;
                ASSERT_EQ(::lstat((root + folder + name).constData(), &st), 0);
                if (!S_ISREG(st.st_mode)
                    || !(name.endsWith(".png") || name.endsWith(".svg") || name.endsWith(".css"))) {
                    continue;
                }
                const QByteArray newFolder = folder == "_images/" ? "_Images/" : folder;
                renamed[folder + name] = newFolder + mixedName(name);
                if (k++ % 5 == 4) {
                    stale.insert(folder + name);
                }
                ASSERT_EQ(::rename((root + folder + name).constData(),
                              (root + folder + mixedName(name)).constData()),
                    0);
            }
        }
        ASSERT_EQ(::rename((root + "_images").constData(), (root + "_Images").constData()), 0);
        // The pages written for the new names: each link's value with its path's last two
        // names changed where they name a file renamed.
        for (const auto &[path, content] : snapshot(root)) {
            if (!isPage(path) || content.startsWith("-> ")) {
                continue;
            }
            const QByteArray folder = path.left(path.lastIndexOf('/') + 1);
            QByteArray page = content;
            std::vector<Link> links = valuesIn(content, !path.endsWith(".html"));
            for (auto link = links.rbegin(); link != links.rend(); ++link) {
                const QByteArray target
                    = QDir::cleanPath(QString::fromUtf8(folder + link->value)).toUtf8();
                const auto it = renamed.find(target);
                if (it == renamed.end() || stale.count(target) > 0) {
                    continue;
                }
                QByteArray value = link->value;
                const QByteArray oldName = target.mid(target.lastIndexOf('/') + 1);
                const QByteArray newName = it->second.mid(it->second.lastIndexOf('/') + 1);
                ASSERT_TRUE(value.endsWith(oldName)) << value.toStdString();
                value.chop(oldName.size());
                value += newName;
                value.replace("_images/", "_Images/");
                page.replace(link->begin, link->end - link->begin, value);
                ++written;
            }
            if (page != content) {
                QFile file(QFile::decodeName(root + path));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(file.write(page), page.size());
            }
        }
    }

    test::TempDir work;
    QByteArray root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int written = 0;
};

// The whole site in lower case with its pages mended, then the run undone.
TEST_F(RealSite, AWholeSiteRunMendsEveryLinkItBreaksAndTheUndoGivesEverythingBack)
{
    mixNames();
    ASSERT_GT(written, 100) << "the package's pages link its pictures and style sheets";
    const std::map<QByteArray, QByteArray> before = snapshot(root);
    const std::map<QByteArray, std::vector<Link>> linksBefore = checkLinks(root);
    qsizetype found = 0;
    qsizetype nearly = 0;
    for (const auto &[page, links] : linksBefore) {
        for (const Link &link : links) {
            found += link.judged && link.found;
            nearly += link.judged && !link.found && link.foundIgnoringCase;
        }
    }
    ASSERT_GT(found, 1000);
    ASSERT_GT(nearly, 20);

    const QStringList run = { QStringLiteral("--klein"), QStringLiteral("--unterordner"),
        QStringLiteral("--ordnernamen"), QStringLiteral("--verweise-anpassen"),
        QStringLiteral("site") };
    const Ran probe = tarvolin(QStringList { QStringLiteral("--probe") } + run);
    EXPECT_EQ(probe.status, 0) << probe.out.toStdString();
    EXPECT_EQ(snapshot(root), before);

    const Ran mended = tarvolin(run);
    ASSERT_EQ(mended.status, 0) << mended.out.toStdString() << mended.err.toStdString();
    EXPECT_FALSE(mended.out.contains("nicht angepasst")) << mended.out.toStdString();
    EXPECT_TRUE(mended.out.contains("Seiten angepasst: ")) << mended.out.toStdString();

    // Every link that found its file finds it, every one that missed it only by letter case
    // finds it now, and each page differs only in the values of its links.
    const std::map<QByteArray, std::vector<Link>> linksAfter = checkLinks(root);
    const std::map<QByteArray, QByteArray> after = snapshot(root);
    ASSERT_EQ(linksAfter.size(), linksBefore.size());
    for (const auto &[page, links] : linksBefore) {
        const QByteArray pageAfter = page.toLower();
        ASSERT_EQ(linksAfter.count(pageAfter), 1u) << page.toStdString();
        const std::vector<Link> &now = linksAfter.at(pageAfter);
        ASSERT_EQ(now.size(), links.size()) << page.toStdString();
        for (size_t k = 0; k < links.size(); ++k) {
            if (links[k].judged && links[k].foundIgnoringCase) {
                EXPECT_TRUE(now[k].found)
                    << page.toStdString() << ": " << links[k].value.toStdString() << " -> "
                    << now[k].value.toStdString();
            } else {
                EXPECT_EQ(now[k].value, links[k].value) << page.toStdString();
            }
        }
        EXPECT_EQ(withoutLinks(after.at(pageAfter), now), withoutLinks(before.at(page), links))
            << page.toStdString();
    }
    const Ran checked = tarvolin({ QStringLiteral("--verweise"), QStringLiteral("site") });
    EXPECT_FALSE(checked.out.contains("findet keine Datei, sie heißt"))
        << checked.out.toStdString();

    const Ran undone = tarvolin({ QStringLiteral("--rückgängig") });
    EXPECT_EQ(undone.status, 0) << undone.out.toStdString();
    EXPECT_EQ(snapshot(root), before);
}

} // namespace
} // namespace tarvolin
