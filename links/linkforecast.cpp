/*
 * Foretells what a rename run does to a site's references and puts the result into German text for
 * the file list. The run's renames are collected first; each target is then judged by comparing
 * its stored finding with a lookup under those renames, and each link takes its fate from its
 * target by index. forecastLinks also ties targets to entries of the run through RunNames and
 * gathers counts and pages per entry, which fileLinksText later turns into lines. Two further
 * parts stand apart from this path: the wording for unread pages, and the search for a site's root
 * folder.
 */
#include "linkforecast.h"

#include "platform/filesystem.h"
#include "platform/nativename.h"
#include "renaming/numbertext.h"

#include <QSet>

namespace tarvolin {
namespace {

// Counts every reference but compares the page with the last one stored only, so the references of
// one page must come one after another. References from a, a, b give count 3 and pages a, b; the
// order a, b, a would list a twice.
void addPage(FileLinks &to, LinkFate fate, const QByteArray &page)
{
    ++to.count[size_t(fate)];
    std::vector<QByteArray> &pages = to.pages[size_t(fate)];
    if (pages.empty() || pages.back() != page) {
        pages.push_back(page);
    }
}

// Names at most three pages and counts the rest: five pages give three names and " und 2
// weiteren".
QString pageList(const std::vector<QByteArray> &pages)
{
    constexpr size_t shown = 3;
    QStringList names;
    for (size_t k = 0; k < pages.size() && k < shown; ++k) {
        // As the site's references write them, with "/" on every system.
        names << displayName(pages[k]);
    }
    QString text = names.join(QStringLiteral(", "));
    if (pages.size() > shown) {
        text += QStringLiteral(" und ") + germanNumber(qint64(pages.size() - shown))
            + QStringLiteral(" weiteren");
    }
    return text;
}

QString fateText(LinkFate fate, bool one)
{
    switch (fate) {
    case LinkFate::Fits:
        return one ? QStringLiteral("passt auch danach") : QStringLiteral("passen auch danach");
    case LinkFate::Mended:
        return one ? QStringLiteral("passt danach") : QStringLiteral("passen danach");
    case LinkFate::Broken:
        return one ? QStringLiteral("passt danach nicht mehr")
                   : QStringLiteral("passen danach nicht mehr");
    case LinkFate::Missing:
        return one ? QStringLiteral("passt auch danach nicht")
                   : QStringLiteral("passen auch danach nicht");
    case LinkFate::Unjudged:
        return one ? QStringLiteral("führt in einen Ordner, der nicht gelesen wird")
                   : QStringLiteral("führen in einen Ordner, der nicht gelesen wird");
    }
    // Reached only by a value outside the enumeration; the switch has no default and returns for
    // each fate.
    return QString();
}

} // namespace

// files and forecasts are read by the same index, so both pointers must be set and forecasts must
// be at least as long as files.
void addRenames(const RunPlan &plan, SiteRenames &renames)
{
    for (size_t k = 0; k < plan.files->size(); ++k) {
        const Forecast &forecast = (*plan.forecasts)[k];
        if (forecast.outcome == Outcome::Renamed) {
            renames.add(plan.folderPath, (*plan.files)[k], forecast.neuername);
        }
    }
}

namespace {

LinkFate fateOf(const LinkTarget &target, const Site &site, const SiteRenames &renames)
{
    // Must come first: an unchecked target is not Found either, and would otherwise be taken for
    // one that misses now and come out as Mended or Missing.
    if (target.now.finding == Finding::Unchecked) {
        return LinkFate::Unjudged;
    }
    const bool before = target.now.finding == Finding::Found;
    const bool after = site.foundAfter(target.path, renames);
    return before ? (after ? LinkFate::Fits : LinkFate::Broken)
                  : (after ? LinkFate::Mended : LinkFate::Missing);
}

// The run's names before and after, for the references into its folder: which entry of the run
// a target names.
class RunNames
{
public:
    // Where the site does not hold the run's folder, no target names an entry of it.
    RunNames(const RunPlan &run, bool inSite)
        : m_run(run)
        , m_inSite(inSite)
    {
        if (!inSite) {
            return;
        }
        // With the site not holding the folder, the tables stay empty and fileOf answers -1 before
        // it reads them.
        const std::vector<QByteArray> &files = *run.files;
        m_byOldName.reserve(qsizetype(files.size()));
        for (size_t k = 0; k < files.size(); ++k) {
            m_byOldName.insert(files[k], qsizetype(k));
            if ((*run.forecasts)[k].outcome == Outcome::Renamed) {
                m_byNewName.insert((*run.forecasts)[k].neuername, qsizetype(k));
            }
        }
    }

    // The entry of the run target names (-1 for none): under its name now or after the run, or
    // (for a target that misses) under a near name.
    qsizetype fileOf(const LinkTarget &target)
    {
        // A target that is a folder, the site's root itself, or anything outside the run's own
        // folder belongs to no entry.
        if (!m_inSite || target.path.folder || target.path.names.empty()
            || folderOf(target) != m_run.folderPath) {
            return -1;
        }
        // New names go before old ones, so a name that changes hands counts for the entry that
        // will bear it. With entry 0 going from a to b and entry 1 from b to c, a target b gives
        // 0, not 1.
        const QByteArray &name = target.path.names.back();
        if (const auto n = m_byNewName.constFind(name); n != m_byNewName.cend()) {
            return *n;
        }
        if (const auto o = m_byOldName.constFind(name); o != m_byOldName.cend()) {
            return *o;
        }
        // A target found exactly under a name the run does not hold is some other entry; a near
        // name must not claim it.
        if (target.now.finding == Finding::Found) {
            return -1;
        }
        return nearKeys().value(nearKey(name), -1);
    }

private:
    // Joins all names but the last in the form of RunPlan::folderPath: "bilder", "x.jpg" gives
    // "bilder/", and a lone "x.jpg" gives the empty path of the root.
    static QByteArray folderOf(const LinkTarget &target)
    {
        QByteArray folderPath;
        for (size_t k = 0; k + 1 < target.path.names.size(); ++k) {
            folderPath += target.path.names[k] + '/';
        }
        return folderPath;
    }

    // Made at the first target that misses.
    const QHash<QByteArray, qsizetype> &nearKeys()
    {
        if (!m_keyed) {
            const std::vector<QByteArray> &files = *m_run.files;
            // Where two entries share a key, the later one replaces the earlier, since insert
            // keeps one value per key.
            for (size_t k = 0; k < files.size(); ++k) {
                m_byKey.insert(nearKey(files[k]), qsizetype(k));
            }
            m_keyed = true;
        }
        return m_byKey;
    }

    // Held by reference, and its files are read again when the near keys are made, so the plan
    // must outlive this object.
    const RunPlan &m_run;
    bool m_inSite;
    QHash<QByteArray, qsizetype> m_byOldName;
    QHash<QByteArray, qsizetype> m_byNewName;
    QHash<QByteArray, qsizetype> m_byKey;
    bool m_keyed = false;
};

// What the run does to a target, and the entry of the run it names (-1 for none).
struct TargetFate
{
    LinkFate fate;
    qsizetype file;
};

} // namespace

std::vector<LinkFate> linkFates(const SiteLinks &site, const SiteRenames &renames)
{
    // Judged once per target, however many links share it; link.target is the index into this
    // list.
    std::vector<LinkFate> targets;
    targets.reserve(site.targets.size());
    for (const LinkTarget &target : site.targets) {
        targets.push_back(fateOf(target, site.site, renames));
    }
    std::vector<LinkFate> fates;
    fates.reserve(site.links.size());
    for (const SiteLink &link : site.links) {
        fates.push_back(targets[size_t(link.target)]);
    }
    return fates;
}

LinkForecast forecastLinks(const SiteLinks &site, const RunPlan &run)
{
    SiteRenames renames;
    addRenames(run, renames);
    RunNames names(run, site.site.hasFolder(run.folderPath));
    std::vector<TargetFate> targets;
    targets.reserve(site.targets.size());
    for (const LinkTarget &target : site.targets) {
        const LinkFate fate = fateOf(target, site.site, renames);
        // Unjudged targets get no entry, so they appear in the fates but never in the counts per
        // file.
        targets.push_back({ fate, fate == LinkFate::Unjudged ? -1 : names.fileOf(target) });
    }
    LinkForecast result;
    result.fates.reserve(site.links.size());
    for (const SiteLink &link : site.links) {
        const TargetFate &target = targets[size_t(link.target)];
        result.fates.push_back(target.fate);
        if (target.file >= 0) {
            // files stays empty until a link names an entry of the run, then gets its full size at
            // once. Whoever indexes it by entry must check for empty first.
            if (result.files.empty()) {
                result.files.resize(run.files->size());
            }
            addPage(result.files[size_t(target.file)], target.fate, site.page(link));
        }
    }
    return result;
}

QString fileLinksText(const FileLinks &links)
{
    QStringList parts;
    // Broken references come first. Unjudged is left out, as forecastLinks counts none under an
    // entry.
    for (const LinkFate fate :
        { LinkFate::Broken, LinkFate::Mended, LinkFate::Fits, LinkFate::Missing }) {
        const int count = links.count[size_t(fate)];
        if (count > 0) {
            parts << countedLinks(count) + QStringLiteral(" in ")
                    + pageList(links.pages[size_t(fate)]) + QStringLiteral(": ")
                    + fateText(fate, count == 1);
        }
    }
    return parts.join(u'\n');
}

QString unreadText(const UnreadPage &page)
{
    switch (page.why) {
    case Unread::TooLarge:
        // Shifting by 20 bits turns bytes into whole MiB: 67108864 becomes 64.
        return QStringLiteral("größer als %1 MiB").arg(maxPageBytes >> 20);
    case Unread::TooManyReferences:
        return QStringLiteral("mehr als ") + germanNumber(maxPageReferences)
            + QStringLiteral(" Verweise");
    case Unread::LeavesTheSite:
        return QStringLiteral("eine Verknüpfung aus der Website hinaus");
    case Unread::NotAFile:
        return QStringLiteral("keine gewöhnliche Datei");
    case Unread::Failed:
        return QStringLiteral("nicht lesbar");
    }
    return QString();
}

QString unreadPagesText(const SiteLinks &site)
{
    // Only the first three pages are named with their reasons; with five unread, the sentence ends
    // in " und 2 weitere."
    constexpr size_t shown = 3;
    if (site.unread.empty()) {
        return QString();
    }
    QStringList pages;
    for (size_t k = 0; k < site.unread.size() && k < shown; ++k) {
        pages << displayPath(site.unread[k].page) + QStringLiteral(" (")
                + unreadText(site.unread[k]) + u')';
    }
    QString text = (site.unread.size() == 1 ? QStringLiteral("Nicht gelesen: ")
                                            : countedPages(qint64(site.unread.size()))
                               + QStringLiteral(" nicht gelesen: "))
        + pages.join(QStringLiteral(", "));
    if (site.unread.size() > shown) {
        text += QStringLiteral(" und ") + germanNumber(qint64(site.unread.size() - shown))
            + QStringLiteral(" weitere");
    }
    return text + u'.';
}

// The result is pfad as it was passed in where pfad itself is the root, but ends in a separator
// where a folder above it is.
QByteArray siteRootFor(const QByteArray &pfad, const NameIndex &pfadEntries, const QByteArray &home)
{
    static const QByteArray indexNames[] = { "index.html", "index.htm", "index.xhtml" };
    QByteArray root;
    for (const QByteArray &index : indexNames) {
        if (pfadEntries.contains(index)) {
            root = pfad;
        }
    }
    // An empty home leaves this empty too, so that it matches no folder and the climb ends at the
    // file system's root or after maxLevelsUp steps.
    const QByteArray homeFolder = home.isEmpty() ? QByteArray() : withTrailingSeparator(home);
    QByteArray folder = withTrailingSeparator(pfad);
    // The outermost folder with an index page: a folder of a site may have one of its own.
    for (int up = 1; up <= maxLevelsUp; ++up) {
        // Tested before going up, so the home folder itself can still be the root but nothing
        // above it is looked at.
        if (folder == homeFolder || folder.size() <= 1) {
            break;
        }
        // Starts the search before the trailing separator, so one level goes: "/a/b/" (size 5,
        // searched from 3) finds 2 and becomes "/a/".
        folder.truncate(folder.lastIndexOf(separator, folder.size() - 2) + 1);
        for (const QByteArray &index : indexNames) {
            if (fileExists(folder + index)) {
                // Overwrites a root found further down, and the climb goes on; the break leaves
                // only the loop over index names.
                root = folder;
                break;
            }
        }
    }
    return root;
}

} // namespace tarvolin
