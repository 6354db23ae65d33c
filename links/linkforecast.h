#pragma once

#include "site.h"

#include "platform/nameindex.h"
#include "renaming/preview.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace tarvolin {

// What a run does to a reference, looked up exactly before and after it.
enum class LinkFate : unsigned char {
    Fits, // finds its file before and after
    Mended, // finds it only after
    Broken, // finds it only before
    Missing, // finds it neither before nor after
    Unjudged, // leads into a folder the walk leaves alone or could not read: not looked up
};
inline constexpr size_t linkFateCount = 5;

// A run over the files of one folder of the site, as the preview foretells it.
struct RunPlan
{
    QByteArray folderPath; // from the site's root: empty for the root, else "bilder/"
    const std::vector<QByteArray> *files = nullptr;
    const std::vector<Forecast> *forecasts = nullptr; // the refused ones stay as they are
};

// The references that lead to one file of the run's folder, by what the run does to them.
struct FileLinks
{
    std::array<int, linkFateCount> count {}; // by LinkFate
    // By LinkFate, each page once, in page order.
    std::array<std::vector<QByteArray>, linkFateCount> pages;

    bool empty() const { return count == std::array<int, linkFateCount> {}; }
};

struct LinkForecast
{
    std::vector<LinkFate> fates; // one for each of the site's links, in their order
    // One for each file of the run, by what the references that name it now, that will name
    // it after the run, or that miss it by letter case or blanks become.
    std::vector<FileLinks> files;
};

LinkForecast forecastLinks(const SiteLinks &site, const RunPlan &run);

// What becomes of the references to one file, in German, as the file list shows it, a line for
// each fate: "3 Verweise in index.html, galerie.html: passen danach". Empty where there are none.
QString fileLinksText(const FileLinks &links);

// What the run breaks, in German, for the question or notice of a run: empty where it breaks
// nothing.
QString brokenLinksText(const SiteLinks &site, const LinkForecast &forecast);

// Why a page was not read, in German: "größer als 64 MiB".
QString unreadText(const UnreadPage &page);
// The pages of the site that were not read, in a sentence for the file list; empty where every
// page was read.
QString unreadPagesText(const SiteLinks &site);

// The path of the site's root for pfad in the window: pfad itself or the nearest folder above it,
// at most maxLevelsUp folders up and never above the home folder, that holds "index.html",
// "index.htm" or "index.xhtml". Empty where none does. pfadEntries: the names in pfad, so that a
// folder holding its index needs no look at the disk.
inline constexpr int maxLevelsUp = 3;
// The most entries a site may have for the window to read its pages: a folder above that only
// happens to hold an index.html is no site, and the file list must not wait for it.
inline constexpr qsizetype maxSiteEntries = 50000;
QByteArray siteRootFor(
    const QByteArray &pfad, const NameIndex &pfadEntries, const QByteArray &home);

} // namespace tarvolin
