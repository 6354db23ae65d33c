#pragma once

#include "links/linkforecast.h"
#include "links/sitemending.h"
#include "renaming/preview.h"

#include <QByteArray>
#include <QSet>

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
    // The folder's path from the site's root, in the site's form.
    QByteArray inSite(const QByteArray &folder) const
    {
        return siteForm(folder.mid(m_root.size()));
    }

    // Takes in what a run over names in folder does, as foretold, or a rename it made.
    void add(const QByteArray &folder, const std::vector<QByteArray> &names,
        const std::vector<Forecast> &forecasts);
    void renamed(const QByteArray &folder, const QByteArray &oldName, const QByteArray &newName);

    // What the renames taken in do to each reference, in the site's order.
    std::vector<LinkFate> fates() const { return linkFates(m_site, m_renames); }

    // Prints the pages that were not read, each reference the renames mend or break, and the
    // count of each fate; probe: as what would happen. A reference of a page mended by mend()
    // counts as mended. Returns the count by LinkFate.
    std::array<qsizetype, linkFateCount> tell(Console &console, bool probe) const;

    // Rewrites the site's pages after the renames taken in (mendSite), their old content into
    // journal, and prints each reference rewritten and each page that was not, with the counts;
    // probe: what would be rewritten, writing nothing. Returns whether every page that needed it
    // was rewritten; nothing where the system asked the program to end.
    std::optional<bool> mend(Console &console, RunJournal *journal, bool probe);

private:
    RunLinks(QByteArray root, SiteLinks site);

    QByteArray m_root;
    SiteLinks m_site;
    SiteRenames m_renames;
    // The pages mend() rewrote (in a probe: would), by their paths before the run.
    QSet<QByteArray> m_mended;
};

} // namespace tarvolin
