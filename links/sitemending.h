#pragma once

#include "pagemending.h"
#include "site.h"

#include "platform/failure.h"
#include "platform/stoprequest.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

namespace tarvolin {

class RunJournal;

// What mending the site's pages after a run does: every reference the run makes miss is written
// anew with the names its file or folder has after the run, and every reference that missed its
// file only by letter case, blanks or Unicode form before the run with the names that file has
// after it. Only what the site's pages were read with before the run is judged.
class SiteMending
{
public:
    SiteMending(const SiteLinks &site, const SiteRenames &renames);

    // The names target is to be written with, for mendPage; nothing where it stays.
    std::optional<std::vector<QByteArray>> newNames(const SitePath &target) const;
    // A page's path from the root (before the run) as it is after the run.
    QByteArray pathAfter(const QByteArray &page) const;
    const SiteLinks &site() const { return m_site; }

private:
    // names (from the root, before the run) as the run leaves them.
    std::vector<QByteArray> renamed(const std::vector<QByteArray> &names) const;

    const SiteLinks &m_site;
    const SiteRenames &m_renames;
};

// What became of one page, or would become of it.
struct PageMending
{
    enum class Outcome : unsigned char {
        Mended, // in a probe: would be
        Changed, // it changed after it was read: left as it is
        Link, // a link, or reached through one
        HardLinks, // it has other names
        LeavesTheSite, // a link out of the site, or on another mount
        NotAFile,
        TooLarge,
        CharsetNotWritten,
        NotRecorded, // the run's journal could not take its old content: left as it is
        Failed, // it could not be read or written: left as it is
    };
    QByteArray page; // its path from the site's root before the run
    QByteArray pageNow; // and after it
    Outcome outcome = Outcome::Mended;
    std::vector<PageChange> changes;
    Failure failure; // Failed
};

// Mends the site's pages after the run whose renames mending knows: each page is read where the
// run left it, rewritten (mendPage) and replaced whole where it still holds what was read, its
// old content in journal first, so that the run's undo puts it back. root: the site's root,
// absolute, ending with the separator. In a probe nothing is written. report is told of every
// page with a reference to write anew; stop is asked between pages. Returns false where it was
// stopped.
bool mendSite(const QByteArray &root, const SiteMending &mending, RunJournal *journal, bool probe,
    const std::function<void(const PageMending &)> &report, const StopRequest &stop = {});

// Why a page was not mended, in German: "wurde seit dem Lesen geändert".
QString pageMendingText(const PageMending &page);

} // namespace tarvolin
