#pragma once

#include "linkforecast.h"
#include "pagemending.h"
#include "site.h"

#include "platform/failure.h"
#include "platform/stoprequest.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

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
    const SiteRenames &renames() const { return m_renames; }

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
    // A page not written because it is a link: for each of its references into the site, in
    // their order, whether it finds its file after the run with what the page then holds (the
    // content of the page it leads to, rewritten where that page is). Empty where not known.
    std::vector<bool> foundAfter;
};

// Mends the site's pages after the run whose renames mending knows: each page is read where the
// run left it, rewritten (mendPage) and replaced whole where it still holds what was read, its
// old content in journal first, so that the run's undo puts it back. root: the site's root,
// absolute, ending with the separator. In a probe nothing is written. report is told of every
// page with a reference to write anew, in order, the pages that are links last; stop is asked
// between pages. Returns false where it was stopped.
bool mendSite(const QByteArray &root, const SiteMending &mending, RunJournal *journal, bool probe,
    const std::function<void(const PageMending &)> &report, const StopRequest &stop = {});

// The pages mendSite told of, for what the run did to the site's references with them.
class MendedPages
{
public:
    void add(const PageMending &page);

    // Whether link was written anew in its page, so that it finds its file after the run.
    bool rewritten(const SiteLink &link, const SiteMending &mending) const;
    // What the run does to each of the site's references, in their order, with its pages as they
    // are after it: a reference written anew counts as mended, and those of a page that is a link
    // to a page written anew as what that page now holds makes of them.
    std::vector<LinkFate> fates(const SiteMending &mending) const;

private:
    QSet<QByteArray> m_rewritten; // by the pages' paths before the run
    QHash<QByteArray, std::vector<bool>> m_foundAfter; // PageMending::foundAfter
};

// Why a page was not mended, in German: "wurde seit dem Lesen geändert".
QString pageMendingText(const PageMending &page);

} // namespace tarvolin
