/*
 * Checks how the references in a site's pages are read, and how well the forecast of a renaming
 * run says which of them a file will answer afterwards. The tests write small sites into temporary
 * folders, read them with readSiteLinks and look targets up with now(). forecastLinks joins those
 * links with the preview of one folder into one fate per link, paired by index, so the links are
 * read before files are renamed. The helpers found and line turn results into text, so that
 * expectations are readable rows. The remaining tests cover the search for the site's root,
 * Unicode forms, the bound on entries and stopping midway.
 */
#include "renaming/recordingview.h"

#include "links/linkforecast.h"
#include "links/pagereferences.h"
#include "platform/filesystem.h"
#include "platform/listing.h"
#include "platform/nativename.h"
#include "renaming/preview.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/runplace.h"
#include "support/tempdir.h"

#include <QByteArrayList>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

// Writes the file at path, with "/" between its names whatever the system's separator, below
// root, and the folders it is in.
void write(const QByteArray &root, const QByteArray &path, const QByteArray &content = {})
{
    // The path is converted first because the split below looks for the system's separator, not
    // for "/". The root has to end in a separator, since the names are simply appended to it.
    const QByteArray native = systemForm(path);
    const qsizetype slash = native.lastIndexOf(separator);
    if (slash >= 0) {
        test::createFoldersAt(root + native.left(slash));
    }
    // Without a separator slash is -1, so left(0) is empty and mid(0) is the whole name: the file
    // lands in root itself. For "css/Haupt.css" slash is 3, which gives the folder "css/" and the
    // name "Haupt.css".
    test::createFileIn(root + native.left(slash + 1), native.mid(slash + 1), content);
}

// A small site: pages in subfolders, references from the root and relative ones, blanks
// percent-encoded, a srcset of three candidates, url() with and without quotes, a page in
// ISO-8859-1, references to other hosts, and a page whose markup is broken.
void makeSite(const QByteArray &root)
{
    write(root, "index.html",
        "<!doctype html><html><head><meta charset=\"utf-8\">\n"
        "<link rel=\"stylesheet\" href=\"css/Haupt.css\">\n"
        "<style>body { background: url(\"Bilder/Hintergrund.JPG\") }</style>\n"
        "</head><body>\n"
        "<a href=\"galerie/Seite%201.html\">Galerie</a>\n"
        "<img src=\"/Bilder/urlaub.jpg\" srcset=\"Bilder/Urlaub.JPG 1x, /Bilder/Meer%20Blick.png "
        "2x,Bilder/fehlt.png 3x\">\n"
        "<a href=\"https://example.org/Bilder/Urlaub.JPG\">x</a> <a href=\"mailto:a@b.example\">"
        "m</a> <a href=\"#oben\">o</a> <a href=\"javascript:void(0)\">j</a>\n"
        "<a href=\"galerie/\">g</a> <a href=\"//example.org/Foto.JPG\">p</a>\n"
        "</body></html>\n");
    // The bytes are ISO-8859-1, where ü is the single byte fc, while the file on disk has a UTF-8
    // name; the reference is found only if the page's charset is honoured. The literal is split
    // after \xfc because the c of "ck" would otherwise be read as a further hex digit of the
    // escape.
    write(root, "galerie/Seite 1.html",
        "<html><head><meta charset=\"iso-8859-1\"></head><body>\n"
        "<img src=\"../Bilder/Gr\xfcn.png\" alt=\"gr\xfcn\">\n"
        "<a href=\"../index.html?von=galerie#oben\">zur\xfc"
        "ck</a>\n"
        "<img src=\"../bilder/klein.png\"> <img src=\"Bild%20Eins.JPG\">\n"
        "</body></html>\n");
    write(root, "galerie/Bild Eins.JPG");
    write(root, "css/Haupt.css",
        "@import \"Druck.css\";\n"
        "/* url(Bilder/auskommentiert.png) */\n"
        ".x { background: url(../Bilder/Meer%20Blick.png) }\n"
        ".y { background: url('../Bilder/KLEIN.PNG') }\n");
    write(root, "css/Druck.css", "body { color: black }\n");
    write(root, "defekt.htm",
        "<p><a href='Bilder/Urlaub.JPG'>x<img src=\"Bilder/Fehlt Auch.png\" <<<>>> </p\n"
        "<b>\n"
        "<table background=Bilder/Hintergrund.JPG><td style=\"background:url(Bilder/klein.png)\">"
        "<div");
    write(root, "Bilder/Urlaub.JPG");
    write(root, "Bilder/Hintergrund.JPG");
    write(root, "Bilder/Meer Blick.png");
    write(root, "Bilder/klein.png");
    write(root, "Bilder/Gr\xc3\xbcn.png");
}

// Words a lookup for the expected rows. For Elsewhere the near name is added, and " (form)" when
// the two names differ in their Unicode form. The near name starts at the first part that differs:
// "../Bilder/KLEIN.PNG" gives "klein.png", but "../bilder/klein.png" gives "Bilder/klein.png", as
// there the folder's case is wrong too.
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

// Names a link as "page:line written", for example "index.html:8 galerie/". The reference stands
// as it was written, with its percent-encoding, though in UTF-8 whatever the page's charset.
QByteArray line(const SiteLinks &site, const SiteLink &link)
{
    return site.page(link) + ':' + QByteArray::number(link.line) + ' ' + site.written(link);
}

// The five pages are the three HTML files and the two stylesheets. Of the references, those to
// other hosts, the mailto: and javascript: ones and the bare "#oben" are missing from the expected
// rows, so reading them as links would fail the test.
TEST(SiteLinks, FindsEachReferenceOfThePagesAsAServerWould)
{
    const test::TempDir dir;
    makeSite(dir.path());
    const Result<SiteLinks> site = readSiteLinks(dir.path());
    ASSERT_TRUE(site);
    EXPECT_EQ(site->pages, 5);
    QByteArrayList seen;
    for (const SiteLink &link : site->links) {
        seen << line(*site, link) + " -> " + found(site->now(link));
    }
    // Sorted by bytes, so the test does not depend on the order in which the pages are read. The
    // expected rows are not sorted here and have to be written in that order: capitals before
    // small letters, "/" before both.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen.join('\n').toStdString(),
        QByteArrayList({
                           "css/Haupt.css:1 Druck.css -> found",
                           "css/Haupt.css:3 ../Bilder/Meer%20Blick.png -> found",
                           "css/Haupt.css:4 ../Bilder/KLEIN.PNG -> elsewhere klein.png",
                           "defekt.htm:1 Bilder/Fehlt Auch.png -> missing",
                           "defekt.htm:1 Bilder/Urlaub.JPG -> found",
                           "defekt.htm:3 Bilder/Hintergrund.JPG -> found",
                           "defekt.htm:3 Bilder/klein.png -> found",
                           "galerie/Seite 1.html:2 ../Bilder/Gr\xc3\xbcn.png -> found",
                           "galerie/Seite 1.html:3 ../index.html?von=galerie#oben -> found",
                           "galerie/Seite 1.html:4 ../bilder/klein.png -> elsewhere "
                           "Bilder/klein.png",
                           "galerie/Seite 1.html:4 Bild%20Eins.JPG -> found",
                           "index.html:2 css/Haupt.css -> found",
                           "index.html:3 Bilder/Hintergrund.JPG -> found",
                           "index.html:5 galerie/Seite%201.html -> found",
                           "index.html:6 /Bilder/Meer%20Blick.png -> found",
                           "index.html:6 /Bilder/urlaub.jpg -> elsewhere Urlaub.JPG",
                           "index.html:6 Bilder/Urlaub.JPG -> found",
                           "index.html:6 Bilder/fehlt.png -> missing",
                           "index.html:8 galerie/ -> found",
                       })
            .join('\n')
            .toStdString());
}

// The parameter is the mode and the folder the run goes over. The folder is written from the
// site's root with "/" at its end, and is empty for the root itself.
class EveryModeAndFolder : public testing::TestWithParam<std::tuple<RenameMode, const char *>>
{
};

// For each mode and each folder the run may go over, what the forecast says of each reference
// is what an exact lookup finds after the real run.
TEST_P(EveryModeAndFolder, ForecastIsWhatTheServerFindsAfterTheRun)
{
    const auto [mode, folder] = GetParam();
    const test::TempDir dir;
    // The run's program folder is a temporary folder of its own, so that nothing written there can
    // show up among the site's files.
    const test::TempDir programDir;
    makeSite(dir.path());
    Result<SiteLinks> before = readSiteLinks(dir.path());
    ASSERT_TRUE(before);
    const QByteArray pfad = dir.path() + systemForm(folder);
    Result<Preview> preview = previewFolder(pfad, mode);
    ASSERT_TRUE(preview);
    // The forecast is made from the links read before the run and from the preview, whose two
    // lists are passed as pointers; the preview therefore has to outlive this call.
    const LinkForecast forecast
        = forecastLinks(*before, { folder, &preview->files, &preview->forecasts });
    ASSERT_EQ(forecast.fates.size(), before->links.size());

    test::RecordingView view;
    Result<std::vector<QByteArray>> files = listFiles(pfad);
    ASSERT_TRUE(files);
    view.files = *files;
    view.mode = mode;
    RunPlace state;
    state.pfad = pfad;
    state.programmpfad = programDir.path();
    const test::FixedClock clock;
    RenameLog log(state, view, clock);
    RenameRun(state, view, log).run();

    const Result<SiteLinks> after = readSiteLinks(dir.path());
    ASSERT_TRUE(after);
    // Links are compared by index from here on, so the second reading has to give the same
    // references in the same order, even where the run has renamed a page. A differing count ends
    // the test before an index can run past the end.
    ASSERT_EQ(after->links.size(), before->links.size());
    for (size_t k = 0; k < forecast.fates.size(); ++k) {
        const LinkFate fate = forecast.fates[k];
        // Fits and Mended both promise that a file answers after the run. Any other fate, Unjudged
        // included, is taken to mean that the exact lookup does not find one.
        const bool foretold = fate == LinkFate::Fits || fate == LinkFate::Mended;
        EXPECT_EQ(after->now(after->links[k]).finding == Finding::Found, foretold)
            << line(*before, before->links[k]).toStdString() << " fate " << int(fate);
    }
}

// Builds the case's name, which GoogleTest allows only letters, digits and underscores. The slash
// at the folder's end is therefore cut off, and the empty folder becomes "root": optklein with
// "Bilder/" gives "klein_Bilder". The mode's number is the index into the array, so the array has
// to follow the order of the enumerators.
std::string modeAndFolder(const testing::TestParamInfo<std::tuple<RenameMode, const char *>> &info)
{
    static const char *const modes[] = { "klein", "gross", "leerzeichen" };
    std::string folder = std::get<1>(info.param);
    if (!folder.empty()) {
        folder.pop_back();
    }
    return std::string(modes[int(std::get<0>(info.param))]) + "_"
        + (folder.empty() ? std::string("root") : folder);
}

// Three modes with four folders make twelve cases, each with a freshly written site, so that no
// run sees the renames of another.
INSTANTIATE_TEST_SUITE_P(Site, EveryModeAndFolder,
    testing::Combine(
        testing::Values(RenameMode::optklein, RenameMode::optgroß, RenameMode::optspace),
        testing::Values("", "Bilder/", "galerie/", "css/")),
    modeAndFolder);

// One run and the rows it is expected to give. The folder is written as for EveryModeAndFolder,
// and the tag becomes the case's name, so it has to be unique and free of other characters than
// letters, digits and underscores.
struct FateRow
{
    const char *tag;
    RenameMode mode;
    const char *folder;
    // Rows ending in "missing" belong here too, for references into the folder that stay unfit.
    // The list has to be in byte order, since only the rows the test collects are sorted.
    QByteArrayList changes; // "page:line written fate" of every reference that is mended or broken
};

// For Urlaub.JPG in lower case, "Bilder/Urlaub.JPG" breaks and "/Bilder/urlaub.jpg" mends; in
// upper case the file becomes URLAUB.JPG, so the first breaks and the second stays missing. The
// root's row is empty because its own files are in lower case already and the folder Bilder keeps
// its name in such a run.
const FateRow fateRows[] = {
    { "klein_bilder", RenameMode::optklein, "Bilder/",
        { "css/Haupt.css:3 ../Bilder/Meer%20Blick.png broken",
            "css/Haupt.css:4 ../Bilder/KLEIN.PNG missing", "defekt.htm:1 Bilder/Urlaub.JPG broken",
            "defekt.htm:3 Bilder/Hintergrund.JPG broken",
            "galerie/Seite 1.html:2 ../Bilder/Gr\xc3\xbcn.png broken",
            "index.html:3 Bilder/Hintergrund.JPG broken",
            "index.html:6 /Bilder/Meer%20Blick.png broken",
            "index.html:6 /Bilder/urlaub.jpg mended", "index.html:6 Bilder/Urlaub.JPG broken" } },
    { "gross_bilder", RenameMode::optgroß, "Bilder/",
        { "css/Haupt.css:3 ../Bilder/Meer%20Blick.png broken",
            "css/Haupt.css:4 ../Bilder/KLEIN.PNG mended", "defekt.htm:1 Bilder/Urlaub.JPG broken",
            "defekt.htm:3 Bilder/Hintergrund.JPG broken", "defekt.htm:3 Bilder/klein.png broken",
            "galerie/Seite 1.html:2 ../Bilder/Gr\xc3\xbcn.png broken",
            "index.html:3 Bilder/Hintergrund.JPG broken",
            "index.html:6 /Bilder/Meer%20Blick.png broken",
            "index.html:6 /Bilder/urlaub.jpg missing", "index.html:6 Bilder/Urlaub.JPG broken" } },
    { "leerzeichen_bilder", RenameMode::optspace, "Bilder/",
        { "css/Haupt.css:3 ../Bilder/Meer%20Blick.png broken",
            "css/Haupt.css:4 ../Bilder/KLEIN.PNG missing",
            "index.html:6 /Bilder/Meer%20Blick.png broken",
            "index.html:6 /Bilder/urlaub.jpg missing" } },
    { "leerzeichen_galerie", RenameMode::optspace, "galerie/",
        { "galerie/Seite 1.html:4 Bild%20Eins.JPG broken",
            "index.html:5 galerie/Seite%201.html broken" } },
    { "klein_root", RenameMode::optklein, "", {} },
};

class Fates : public testing::TestWithParam<FateRow>
{
};

// The references each run mends and breaks, and those of its folder that miss a file by letter
// case or blanks and stay broken.
TEST_P(Fates, AreTheOnesThatChange)
{
    const FateRow &row = GetParam();
    const test::TempDir dir;
    makeSite(dir.path());
    const Result<SiteLinks> site = readSiteLinks(dir.path());
    ASSERT_TRUE(site);
    const Result<Preview> preview = previewFolder(dir.path() + systemForm(row.folder), row.mode);
    ASSERT_TRUE(preview);
    const LinkForecast forecast
        = forecastLinks(*site, { row.folder, &preview->files, &preview->forecasts });
    QByteArrayList changes;
    for (size_t k = 0; k < forecast.fates.size(); ++k) {
        const SiteLink &link = site->links[k];
        const std::vector<QByteArray> &names = site->target(link).names;
        // True for a reference that finds nothing now and whose last folder is the row's. Only the
        // name before the last is compared, which is enough for folders one level deep; a target
        // directly in the root compares as empty. "../bilder/klein.png" is left out for "Bilder/",
        // since the letter case of the folder counts.
        const bool intoFolder = site->now(link).finding != Finding::Found && !names.empty()
            && QByteArray(row.folder)
                == (names.size() > 1 ? names[names.size() - 2] + '/' : QByteArray());
        switch (forecast.fates[k]) {
        case LinkFate::Mended:
            changes << line(*site, link) + " mended";
            break;
        case LinkFate::Broken:
            changes << line(*site, link) + " broken";
            break;
        case LinkFate::Missing:
            // Only a near miss is listed. A file that does not exist under any similar name, such
            // as "Bilder/fehlt.png", is Missing before and after and would say nothing about the
            // run.
            if (intoFolder && site->now(link).finding == Finding::Elsewhere) {
                changes << line(*site, link) + " missing";
            }
            break;
        case LinkFate::Fits:
        case LinkFate::Unjudged:
            break;
        }
    }
    std::sort(changes.begin(), changes.end());
    EXPECT_EQ(changes.join('\n').toStdString(), row.changes.join('\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, Fates, testing::ValuesIn(fateRows),
    [](const testing::TestParamInfo<FateRow> &info) { return std::string(info.param.tag); });

// The file list's words for the references to a file, for the site's Bilder folder in lower case.
TEST(SiteLinks, EachFileTellsWhatBecomesOfTheReferencesToIt)
{
    const test::TempDir dir;
    makeSite(dir.path());
    const Result<SiteLinks> site = readSiteLinks(dir.path());
    ASSERT_TRUE(site);
    const Result<Preview> preview
        = previewFolder(dir.path() + systemForm("Bilder/"), RenameMode::optklein);
    ASSERT_TRUE(preview);
    const LinkForecast forecast
        = forecastLinks(*site, { "Bilder/", &preview->files, &preview->forecasts });
    QStringList texts;
    for (size_t k = 0; k < preview->files.size(); ++k) {
        // The forecast's file entries run parallel to the preview's files, so one index serves
        // both. Were the forecast to hold none, the texts would stay empty and the comparison
        // below would fail, without an access past the end.
        texts << QString::fromUtf8(preview->files[k]) + QStringLiteral(": ")
                + (forecast.files.empty() ? QString() : fileLinksText(forecast.files[k]));
    }
    // The texts are not sorted, so the preview's order is checked as well: "klein.png" stands
    // between "Hintergrund.JPG" and "Meer Blick.png", which byte order would not give. A file with
    // references of different fates has a line for each fate, as Urlaub.JPG does with two that
    // break and one that mends.
    EXPECT_EQ(texts.join(u'\n').toStdString(),
        QStringList({
                        QStringLiteral("Grün.png: 1 Verweis in galerie/Seite 1.html: passt danach "
                                       "nicht mehr"),
                        QStringLiteral("Hintergrund.JPG: 2 Verweise in defekt.htm, index.html: "
                                       "passen danach nicht mehr"),
                        QStringLiteral("klein.png: 1 Verweis in defekt.htm: passt auch danach\n1 "
                                       "Verweis in css/Haupt.css: passt auch danach nicht"),
                        QStringLiteral("Meer Blick.png: 2 Verweise in index.html, css/Haupt.css: "
                                       "passen danach nicht mehr"),
                        QStringLiteral("Urlaub.JPG: 2 Verweise in defekt.htm, index.html: passen "
                                       "danach nicht mehr\n1 Verweis in index.html: passt danach"),
                    })
            .join(u'\n')
            .toStdString());
}

// A run over a tree that renames folders too: a reference through a folder renamed breaks, one
// that names the folder's new name mends, whatever the file inside does. As the real run does it.
TEST(SiteLinks, ReferencesThroughARenamedFolderAreForetold)
{
    const test::TempDir dir;
    write(dir.path(), "index.html",
        "<img src=\"Neue Bilder/bild.png\">\n<img src=\"neue bilder/bild.png\">\n"
        "<img src=\"Neue Bilder/Alt.PNG\">\n<img src=\"neue bilder/alt.png\">\n"
        "<a href=\"Neue%20Bilder/\">o</a>\n");
    write(dir.path(), "Neue Bilder/bild.png");
    write(dir.path(), "Neue Bilder/Alt.PNG");
    const Result<SiteLinks> before = readSiteLinks(dir.path());
    ASSERT_TRUE(before);
    SiteRenames renames;
    // The file's rename is added first, under the folder's old name, and the folder's own rename
    // after it. The second and fourth references then both mend, though bild.png keeps its name
    // and Alt.PNG does not.
    renames.add("Neue Bilder/", "Alt.PNG", "alt.png");
    renames.add("", "Neue Bilder", "neue bilder");
    EXPECT_EQ(linkFates(*before, renames),
        std::vector<LinkFate>({ LinkFate::Broken, LinkFate::Mended, LinkFate::Broken,
            LinkFate::Mended, LinkFate::Broken }));
    // The same order on disk: the file is renamed while its folder can still be opened by the old
    // name.
    ASSERT_TRUE(
        Folder::open(dir.path() + systemForm("Neue Bilder/"))->rename("Alt.PNG", "alt.png").ok());
    ASSERT_TRUE(Folder::open(dir.path())->rename("Neue Bilder", "neue bilder").ok());
    const Result<SiteLinks> after = readSiteLinks(dir.path());
    ASSERT_TRUE(after);
    QByteArrayList seen;
    for (const SiteLink &link : after->links) {
        seen << found(after->now(link));
    }
    EXPECT_EQ(seen,
        QByteArrayList({ "elsewhere neue bilder/bild.png", "found", "elsewhere neue bilder/alt.png",
            "found", "elsewhere neue bilder" }));
}

// A composed "ü" is not its decomposed form, as on a server; a reference finds the one its
// bytes name, also where it is written as a character reference or percent-encoded.
TEST(SiteLinks, NamesInAnotherUnicodeFormAreOtherNames)
{
    const test::TempDir dir;
    write(dir.path(), "Mu\xcc\x88ller.png");
    write(dir.path(), "Gr\xc3\xbcn Blatt.png");
    write(dir.path(), "index.html",
        "<img src=\"M\xc3\xbcller.png\">\n"
        "<img src=\"Mu%CC%88ller.png\">\n"
        "<img src=\"Gr&uuml;n%20Blatt.png\">\n"
        "<img src=\"Gru\xcc\x88n Blatt.png\">\n"
        "<img src=\"grünblatt.png\">\n");
    const Result<SiteLinks> site = readSiteLinks(dir.path());
    ASSERT_TRUE(site);
    QByteArrayList seen;
    for (const SiteLink &link : site->links) {
        seen << QByteArray::number(link.line) + ' ' + found(site->now(link));
    }
    EXPECT_EQ(seen.join('\n').toStdString(),
        QByteArrayList(
            { "1 elsewhere Mu\xcc\x88ller.png (form)", "2 found", "3 found",
                "4 elsewhere Gr\xc3\xbcn Blatt.png (form)", "5 elsewhere Gr\xc3\xbcn Blatt.png" })
            .join('\n')
            .toStdString());
}

// One arrangement of index pages and the root expected for it, with paths written with "/" and
// ending in one where they name a folder. An empty home means that no home folder bounds the
// search. The last field takes over root's value unless a row gives its own, and so has to be
// declared after it.
struct RootRow
{
    const char *tag;
    QByteArrayList indexes; // where the index pages are, from the temporary folder
    QByteArray pfad; // the folder shown, from the temporary folder
    QByteArray home; // from the temporary folder
    QByteArray root; // what siteRootFor gives, from the temporary folder; "-" for none
    // Where it differs on a store that ignores letter case, which finds the index page in any.
    QByteArray rootIgnoringCase = root;
};

// The search reaches from the folder itself to three folders above it. From "a/b/c/d/e/" the third
// is "a/b/", so an index page in "a/" is out of reach, while from "a/b/c/d/" it still counts. A
// home folder ends the search earlier but is itself looked at.
const RootRow rootRows[] = {
    { "in_the_folder", { "a/b/index.html" }, "a/b/", "", "a/b/" },
    { "one_up", { "a/index.html" }, "a/b/", "", "a/" },
    { "two_up", { "a/index.htm" }, "a/b/c/", "", "a/" },
    // A folder of the site with an index page of its own is not a site of its own.
    { "outermost_wins", { "a/index.html", "a/b/c/index.html" }, "a/b/c/", "", "a/" },
    { "outermost_above_the_folder", { "a/index.html", "a/b/index.html" }, "a/b/c/", "", "a/" },
    { "outermost_within_reach", { "a/index.html", "a/b/index.html" }, "a/b/c/d/e/", "", "a/b/" },
    { "xhtml", { "a/b/index.xhtml" }, "a/b/c/", "", "a/b/" },
    { "three_up", { "a/index.html" }, "a/b/c/d/", "", "a/" },
    { "four_up_is_too_far", { "a/index.html" }, "a/b/c/d/e/", "", "-" },
    { "never_above_home", { "a/index.html" }, "a/b/c/", "a/b/", "-" },
    { "outermost_below_home", { "a/index.html", "a/b/c/index.html" }, "a/b/c/", "a/b/", "a/b/c/" },
    { "home_itself", { "a/b/index.html" }, "a/b/c/", "a/b/", "a/b/" },
    { "letter_case_counts", { "a/Index.html" }, "a/b/", "", "-", "a/" },
    { "none", {}, "a/b/", "", "-" },
};

class SiteRoot : public testing::TestWithParam<RootRow>
{
};

TEST_P(SiteRoot, IsTheOutermostFolderWithAnIndexPageWithinReach)
{
    const RootRow &row = GetParam();
    const test::TempDir dir;
    const QByteArray base = dir.path() + "t" + separator;
    const QByteArray pfad = base + systemForm(row.pfad);
    test::createFoldersAt(pfad);
    for (const QByteArray &index : row.indexes) {
        write(base, index);
    }
    const Result<std::vector<QByteArray>> files = listFiles(pfad);
    ASSERT_TRUE(files);
    // siteRootFor is handed the names in the folder shown, as an index built from its listing,
    // along with the folder's path.
    NameIndex entries;
    for (const QByteArray &name : *files) {
        entries.insert(name);
    }
    const QByteArray root = siteRootFor(
        pfad, entries, row.home.isEmpty() ? QByteArray() : base + systemForm(row.home));
    // A file of the other case tells the store: Wine's, say, ignores letter case.
    dir.createFile("probe");
    const bool ignoresCase = fileExists(dir.path() + "PROBE");
    // The result is cut down to the part below base and given "/" as separator, to compare with
    // the row; an empty result is written "-", as in the table.
    EXPECT_EQ((root.isEmpty() ? QByteArray("-") : siteForm(root.mid(base.size()))).toStdString(),
        (ignoresCase ? row.rootIgnoringCase : row.root).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, SiteRoot, testing::ValuesIn(rootRows),
    [](const testing::TestParamInfo<RootRow> &info) { return std::string(info.param.tag); });

// Ten files and the index page make eleven entries. A bound of eleven still lets the site be read,
// so the bound itself is allowed, and ten refuses it with TooManyEntries; files that are not pages
// count as well.
TEST(SiteLinks, ASiteLargerThanTheBoundIsNotRead)
{
    const test::TempDir dir;
    for (int k = 0; k < 10; ++k) {
        write(dir.path(), "f" + QByteArray::number(k));
    }
    write(dir.path(), "index.html", "<img src=f1>");
    SiteReading reading;
    reading.maxEntries = 11;
    EXPECT_TRUE(readSiteLinks(dir.path(), reading));
    reading.maxEntries = 10;
    const Result<SiteLinks> tooBig = readSiteLinks(dir.path(), reading);
    ASSERT_FALSE(tooBig);
    EXPECT_EQ(reasonOf(tooBig.failure()), FailureReason::TooManyEntries);
}

// Asked to stop, the reading gives up between folders, pages and the pieces of a page: once
// told, it parses nothing more.
TEST(SiteLinks, ReadingStopsWhenAsked)
{
    // The pages are made long, 400,000 bytes each, so that the reading asks more than fifty times
    // whether to stop. If it were done sooner, the pass with 50 would succeed and the test fail.
    const test::TempDir dir;
    for (int k = 0; k < 20; ++k) {
        write(dir.path(), "seite" + QByteArray::number(k) + ".html",
            QByteArray("<div><img src=a.png>").repeated(20'000));
    }
    for (const int after : { 1, 5, 50 }) {
        int asked = 0;
        int parsedAfterTheStop = 0;
        // The hook counts the pieces parsed once stop has answered true. With after at 5, the
        // first five questions are answered no and the sixth yes, so asked is 6 from then on.
        setPieceParsedHook([&](int) { parsedAfterTheStop += asked > after ? 1 : 0; });
        // The hook refers to this pass's counters. The guard is declared after them and so is
        // destroyed first, which takes the hook away before they are gone, also when a failed
        // ASSERT leaves the test early.
        const auto unhook = qScopeGuard([] { setPieceParsedHook({}); });
        SiteReading reading;
        reading.stop = [&] { return ++asked > after; };
        const Result<SiteLinks> stopped = readSiteLinks(dir.path(), reading);
        ASSERT_FALSE(stopped) << after;
        EXPECT_EQ(reasonOf(stopped.failure()), FailureReason::Stopped);
        EXPECT_EQ(parsedAfterTheStop, 0) << after;
    }
}

} // namespace
} // namespace tarvolin
