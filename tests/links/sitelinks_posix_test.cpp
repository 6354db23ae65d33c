#include "links/linkforecast.h"
#include "links/pagereferences.h"
#include "platform/permissionguard.h"
#include "renaming/preview.h"
#include "support/tempdir.h"

#include <QByteArrayList>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// The links of a site where the store holds what Windows cannot: names that differ in letter case
// alone, names that are not UTF-8, FIFOs, symbolic links, sparse files, folders this user may not
// read, /proc.
namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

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

QByteArray line(const SiteLinks &site, const SiteLink &link)
{
    return site.page(link) + ':' + QByteArray::number(link.line) + ' ' + site.written(link);
}

// On a store that tells letter case apart, a file the run refuses keeps its name: its references
// still find it, a reference to the name it would have had goes on finding the file that has that
// name, and each file's tooltip tells of the references that name it, not of those that name its
// would-be name.
TEST(SiteLinks, ARefusedFileKeepsItsNameAndItsReferences)
{
    const test::TempDir dir;
    write(dir.path(), "index.html",
        "<img src=\"Bilder/Foto.JPG\">\n<img src=\"Bilder/foto.jpg\">\n"
        "<img src=\"Bilder/FOTO.jpg\">\n<img src=\"Bilder/Urlaub.JPG\">\n");
    write(dir.path(), "Bilder/Foto.JPG");
    write(dir.path(), "Bilder/foto.jpg");
    write(dir.path(), "Bilder/Urlaub.JPG");
    const Result<SiteLinks> site = readSiteLinks(dir.path());
    ASSERT_TRUE(site);
    const Result<Preview> preview = previewFolder(dir.path() + "Bilder/", RenameMode::optklein);
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->files, Names({ "Foto.JPG", "foto.jpg", "Urlaub.JPG" }));
    ASSERT_TRUE(preview->forecasts[0].refused());
    const LinkForecast forecast
        = forecastLinks(*site, { "Bilder/", &preview->files, &preview->forecasts });
    EXPECT_EQ(forecast.fates,
        std::vector<LinkFate>(
            { LinkFate::Fits, LinkFate::Fits, LinkFate::Missing, LinkFate::Broken }));
    QStringList texts;
    for (size_t k = 0; k < preview->files.size(); ++k) {
        texts << QString::fromUtf8(preview->files[k]) + QStringLiteral(": ")
                + fileLinksText(forecast.files[k]);
    }
    EXPECT_EQ(texts.join(u'\n').toStdString(),
        QStringList({ QStringLiteral("Foto.JPG: 1 Verweis in index.html: passt auch danach"),
                        QStringLiteral("foto.jpg: 1 Verweis in index.html: passt auch danach\n1 "
                                       "Verweis in index.html: passt auch danach nicht"),
                        QStringLiteral("Urlaub.JPG: 1 Verweis in index.html: passt danach nicht "
                                       "mehr") })
            .join(u'\n')
            .toStdString());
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
        seen << QByteArray::number(link.line) + ' ' + found(site->now(link));
    }
    EXPECT_EQ(seen, QByteArrayList({ "1 found", "2 missing" }));
}

// A page is read only in bounds: not through a link out of the site or into /proc, not when it
// is no regular file (a FIFO would keep the window waiting), not beyond the most a page may
// hold, whatever size its store reports. Each such page is listed with its reason; the others
// are read, also through a link that stays inside the site.
TEST(SiteLinks, PagesOutOfBoundsAreListedAndNotRead)
{
    const test::TempDir dir;
    const QByteArray site = dir.createFolder("site");
    const QByteArray outside = dir.createFolder("draussen");
    write(outside, "geheim.html", "<img src=\"index.html\">");
    write(site, "index.html", "<img src=\"bild.png\">");
    write(site, "bild.png");
    ASSERT_EQ(::symlink("index.html", (site + "verweis.html").constData()), 0);
    ASSERT_EQ(::symlink("/proc/self/pagemap", (site + "pagemap.html").constData()), 0);
    ASSERT_EQ(::symlink("../draussen/geheim.html", (site + "draussen.html").constData()), 0);
    ASSERT_EQ(::mkfifo((site + "warten.html").constData(), 0644), 0);
    // A terabyte that takes no room on the disk.
    write(site, "riesig.html");
    ASSERT_EQ(::truncate((site + "riesig.html").constData(), qint64(1) << 40), 0);
    write(site, "voll.css", QByteArray("url(a)").repeated(maxPageReferences + 1));

    const Result<SiteLinks> read = readSiteLinks(site);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pages, 7);
    QByteArrayList seen;
    for (const SiteLink &link : read->links) {
        seen << line(*read, link) + " -> " + found(read->now(link));
    }
    EXPECT_EQ(seen,
        QByteArrayList({ "index.html:1 bild.png -> found", "verweis.html:1 bild.png -> found" }));
    QStringList unread;
    for (const UnreadPage &page : read->unread) {
        unread << QString::fromUtf8(page.page) + QStringLiteral(": ") + unreadText(page);
    }
    EXPECT_EQ(unread.join(u'\n').toStdString(),
        QStringList({ QStringLiteral("draussen.html: eine Verknüpfung aus der Website hinaus"),
                        QStringLiteral("pagemap.html: eine Verknüpfung aus der Website hinaus"),
                        QStringLiteral("riesig.html: größer als 64 MiB"),
                        QStringLiteral("voll.css: mehr als 1.000.000 Verweise"),
                        QStringLiteral("warten.html: keine gewöhnliche Datei") })
            .join(u'\n')
            .toStdString());
    EXPECT_EQ(read->unread[2].size, qint64(1) << 40);
    EXPECT_EQ(unreadPagesText(*read).toStdString(),
        "5 Seiten nicht gelesen: draussen.html (eine Verknüpfung aus der Website hinaus), "
        "pagemap.html (eine Verknüpfung aus der Website hinaus), riesig.html (größer als 64 MiB) "
        "und 2 weitere.");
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
        const std::vector<QByteArray> &names = site->target(link).names;
        seen << site->page(link) + ' ' + site->written(link) + " -> "
                + QByteArrayList(names.begin(), names.end()).join('/') + ' '
                + found(site->now(link));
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
        seen << site->written(link) + ' ' + found(site->now(link));
    }
    EXPECT_EQ(seen, QByteArrayList({ "zu/a.png unchecked", "zu/ found", "Zu/a.png unchecked" }));
    // Not judged, they are not told as staying without their file either.
    const std::vector<QByteArray> files = { "index.html" };
    const std::vector<Forecast> forecasts(1);
    const LinkForecast forecast = forecastLinks(*site, { {}, &files, &forecasts });
    EXPECT_EQ(forecast.fates,
        std::vector<LinkFate>({ LinkFate::Unjudged, LinkFate::Fits, LinkFate::Unjudged }));
}

} // namespace
} // namespace tarvolin
