#include "links/linkforecast.h"
#include "platform/permissionguard.h"
#include "support/tempdir.h"

#include <QByteArrayList>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// The links of a site where the store holds what Windows cannot: names that are not UTF-8, FIFOs,
// symbolic links, folders this user may not read.
namespace tarvolin {
namespace {

void write(const QByteArray &root, const QByteArray &path, const QByteArray &content = {})
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash >= 0) {
        test::createFoldersAt(root + path.left(slash));
    }
    test::createFileIn(root + path.left(slash + 1), path.mid(slash + 1), content);
}

QByteArray found(const Lookup &lookup)
{
    switch (lookup.finding) {
    case Finding::Found:
        return "found";
    case Finding::Elsewhere:
        return "elsewhere " + lookup.nearName + (lookup.otherUnicodeForm ? " (form)" : "");
    case Finding::Missing:
        return "missing";
    case Finding::Unchecked:
        return "unchecked";
    }
    return {};
}

// A name that is not UTF-8 is reached only by its percent-encoded bytes, as on a server.
TEST(SiteLinks, NamesAreComparedAsTheirBytes)
{
    const test::TempDir dir;
    write(dir.path(), "\xe9t\xe9.png");
    write(dir.path(), "index.html",
        "<img src=\"%E9t%E9.png\">\n"
        "<img src=\"\xc3\xa9t\xc3\xa9.png\">\n");
    const Result<SiteLinks> site = readSiteLinks(dir.path());
    ASSERT_TRUE(site);
    QByteArrayList seen;
    for (const SiteLink &link : site->links) {
        seen << QByteArray::number(link.line) + ' ' + found(link.now);
    }
    EXPECT_EQ(seen, QByteArrayList({ "1 found", "2 missing" }));
}

// A FIFO named like a page is no page to wait for: the window would hang on it.
TEST(SiteLinks, APageThatIsNoOrdinaryFileIsNotWaitedFor)
{
    const test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() + "warten.html").constData(), 0644), 0);
    write(dir.path(), "index.html", "<img src=\"warten.html\">");
    const Result<SiteLinks> site = readSiteLinks(dir.path());
    ASSERT_TRUE(site);
    EXPECT_EQ(site->pages, 2);
    ASSERT_EQ(site->links.size(), 1u);
    EXPECT_EQ(site->links[0].now.finding, Finding::Found);
}

// A <base href> into the site moves the page's relative references there; one to another host
// takes them all away. A folder the walk leaves alone (a link to a folder) is not judged.
TEST(SiteLinks, BaseAndFoldersLeftAloneAreHonoured)
{
    const test::TempDir dir;
    write(dir.path(), "galerie/a.png");
    write(dir.path(), "b.png");
    write(dir.path(), "basis.html",
        "<base href=\"/galerie/\">\n<img src=\"a.png\"><img src=\"/b.png\">");
    write(dir.path(), "basis-datei.html", "<base href=\"galerie/seite.html\"><img src=\"a.png\">");
    write(dir.path(), "fremd.html", "<base href=\"https://example.org/\"><img src=\"b.png\">");
    ASSERT_EQ(::symlink("galerie", (dir.path() + "verweis").constData()), 0);
    write(dir.path(), "verlinkt.html", "<img src=\"verweis/a.png\"><img src=\"verweis\">");
    const Result<SiteLinks> site = readSiteLinks(dir.path());
    ASSERT_TRUE(site);
    QByteArrayList seen;
    for (const SiteLink &link : site->links) {
        seen << link.page + ' ' + link.written + " -> "
                + QByteArrayList(link.target.names.begin(), link.target.names.end()).join('/') + ' '
                + found(link.now);
    }
    EXPECT_EQ(seen.join('\n').toStdString(),
        QByteArrayList(
            { "basis-datei.html a.png -> galerie/a.png found",
                "basis.html a.png -> galerie/a.png found", "basis.html /b.png -> b.png found",
                "verlinkt.html verweis/a.png -> verweis/a.png unchecked",
                "verlinkt.html verweis -> verweis found" })
            .join('\n')
            .toStdString());
}

TEST(SiteLinks, LinksIntoAFolderThatCannotBeReadAreNotJudged)
{
    const test::TempDir dir;
    write(dir.path(), "zu/a.png");
    write(
        dir.path(), "index.html", "<img src=\"zu/a.png\"><img src=\"zu/\"><img src=\"Zu/a.png\">");
    const QByteArray closed = dir.path() + "zu";
    ASSERT_EQ(::chmod(closed.constData(), 0), 0);
    const auto reopen = qScopeGuard([&] { ::chmod(closed.constData(), 0755); });
    const test::PermissionGuard guard;
    const Result<SiteLinks> site = readSiteLinks(dir.path());
    ASSERT_TRUE(site);
    QByteArrayList seen;
    for (const SiteLink &link : site->links) {
        seen << link.written + ' ' + found(link.now);
    }
    EXPECT_EQ(seen, QByteArrayList({ "zu/a.png unchecked", "zu/ found", "Zu/a.png unchecked" }));
}

} // namespace
} // namespace tarvolin
