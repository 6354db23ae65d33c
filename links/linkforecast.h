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

// A run over the entries of one folder of the site (its files, and with folder names its
// subfolders), as the preview foretells it.
struct RunPlan
{
    QByteArray folderPath; // from the site's root in its form (siteForm): empty for the root, else
                           // "bilder/"
    const std::vector<QByteArray> *files = nullptr;
    const std::vector<Forecast> *forecasts = nullptr; // the refused ones stay as they are
};

// Adds the renames of plan (the refused entries keep their names) to renames.
void addRenames(const RunPlan &plan, SiteRenames &renames);

// What a run that makes renames does to each of the site's references, in their order: each is
// looked up before and after it exactly, through every folder it renames.
std::vector<LinkFate> linkFates(const SiteLinks &site, const SiteRenames &renames);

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

// Why a page was not read, in German: "größer als 64 MiB".
QString unreadText(const UnreadPage &page);
// The pages of the site that were not read, in a sentence for the file list; empty where every
// page was read.
QString unreadPagesText(const SiteLinks &site);

// The path of the site's root for pfad: pfad itself or a folder above it, at most maxLevelsUp
// folders up and never above the home folder, the outermost that holds "index.html",
// "index.htm" or "index.xhtml" (a site's folder may have an index page of its own). Empty where
// none does. pfadEntries: the names in pfad, so that pfad needs no look at the disk.
inline constexpr int maxLevelsUp = 3;
// The most entries a site may have for the window to read its pages: a folder above that only
// happens to hold an index.html is no site, and the file list must not wait for it.
inline constexpr qsizetype maxSiteEntries = 50000;
QByteArray siteRootFor(
    const QByteArray &pfad, const NameIndex &pfadEntries, const QByteArray &home);

} // namespace tarvolin
