#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <utility>
#include <vector>

namespace tarvolin {

// Where a reference leads in the site: the names from the site's root, percent-encoding undone,
// as bytes a web server compares them by.
struct SitePath
{
    std::vector<QByteArray> names; // empty: the root itself
    bool folder = false; // written with a separator at its end
};

// Where reference (UTF-8, character references already undone) leads from a page in folder,
// the names of that folder from the root. Nothing where it leads out of the site: another host
// or scheme (mailto:, javascript:, http://…), a fragment or query of the page alone, above the
// root. A leading "/" counts from the site's root; query and fragment are cut off.
// sources, where given, gets for each name where its segment stands in reference, [begin, end);
// (-1, -1) for a name that comes from folder.
std::optional<SitePath> sitePath(QByteArrayView reference, const std::vector<QByteArray> &folder,
    std::vector<std::pair<qsizetype, qsizetype>> *sources = nullptr);

// The site path the site-relative folder path ("bilder/fotos/", empty for the root) names.
std::vector<QByteArray> folderNames(QByteArrayView folderPath);

// A path from the site's root as the link code keeps it, whatever the system's separator:
// "bilder/fotos/", with "/" between the names as the site's references write them. Made from a
// path below the site's root with the system's separator, and back.
QByteArray siteForm(QByteArrayView systemPath);
QByteArray systemForm(QByteArrayView sitePath);

} // namespace tarvolin
