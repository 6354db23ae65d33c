#pragma once

#include "links/linkforecast.h"
#include "renaming/preview.h"

#include <QByteArray>

#include <array>
#include <optional>
#include <vector>

namespace tarvolin {

struct Console;

// The references of the site a terminal run's folder belongs to, read before the run, and what
// the run's renames do to them, told line by line and counted.
class RunLinks
{
public:
    // Reads the site of folder (ending with the separator): the outermost folder with an index
    // page within reach (siteRootFor). Nothing where folder belongs to no site, or the reading
    // was stopped (ECANCELED) or failed (its failure, said on the console).
    static Result<std::optional<RunLinks>> read(const QByteArray &folder, Console &console);
    // The same for the link check: where folder belongs to no site, folder is taken as its root.
    static Result<RunLinks> readAsRoot(const QByteArray &folder);

    const QByteArray &root() const { return m_root; }
    const SiteLinks &site() const { return m_site; }
    // The path of folder (inside the site) from the site's root.
    QByteArray inSite(const QByteArray &folder) const { return folder.mid(m_root.size()); }

    // Takes in what a run over names in folder does, as foretold, or a rename it made.
    void add(const QByteArray &folder, const std::vector<QByteArray> &names,
        const std::vector<Forecast> &forecasts);
    void renamed(const QByteArray &folder, const QByteArray &oldName, const QByteArray &newName);

    // What the renames taken in do to each reference, in the site's order.
    std::vector<LinkFate> fates() const { return linkFates(m_site, m_renames); }

    // Prints the pages that were not read, each reference the renames mend or break, and the
    // count of each fate; probe: as what would happen. Returns the count by LinkFate.
    std::array<qsizetype, linkFateCount> tell(Console &console, bool probe) const;

private:
    RunLinks(QByteArray root, SiteLinks site);

    QByteArray m_root;
    SiteLinks m_site;
    SiteRenames m_renames;
};

} // namespace tarvolin
