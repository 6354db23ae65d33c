/*
 * Works out what a run of renames does to the references in the pages of a website. The site is
 * read once, before anything is renamed, and the renames are then gathered folder by folder, from
 * forecasts in a probe or from the names really changed in a run. From these two, mending writes
 * the affected pages anew and telling reports the fate of the references. Where both are wanted,
 * mending has to come first, because telling consults the set of pages it fills.
 */
#include "runlinks.h"

#include "terminalview.h"

#include "platform/filesystem.h"
#include "platform/nativename.h"
#include "platform/systemend.h"
#include "renaming/numbertext.h"

#include <QDir>
#include <QSet>

namespace tarvolin {
namespace {

void printLine(LineOutput &to, const QString &text)
{
    to.writeLine(text.toUtf8());
}

// The index pages folder holds, for siteRootFor.
NameIndex indexPagesIn(const QByteArray &folder)
{
    // The names are joined to folder as they are, so folder has to end with a separator.
    NameIndex entries;
    for (const char *index : { "index.html", "index.htm", "index.xhtml" }) {
        if (fileExists(folder + index)) {
            entries.insert(index);
        }
    }
    return entries;
}

Result<SiteLinks> readSite(const QByteArray &root)
{
    // The reading asks systemEndRequested whether to stop; callers tell such an end from a real
    // error by the reason Stopped.
    SiteReading reading;
    reading.stop = systemEndRequested;
    return readSiteLinks(root, reading);
}

} // namespace

RunLinks::RunLinks(QByteArray root, SiteLinks site)
    : m_root(std::move(root))
    , m_site(std::move(site))
{ }

// Has three results: a failure, an empty optional where the folder belongs to no site, or the
// links read. renameTreeInTerminal gives up on Stopped but goes on without links after another
// failure.
Result<std::optional<RunLinks>> RunLinks::read(const QByteArray &folder, Console &console)
{
    const QByteArray root = siteRootFor(
        folder, indexPagesIn(folder), withTrailingSeparator(nativePath(QDir::homePath())));
    if (root.isEmpty()) {
        return std::optional<RunLinks>();
    }
    Result<SiteLinks> site = readSite(root);
    if (!site) {
        // A stop gets no line here, since the caller prints its own.
        if (reasonOf(site.failure()) != FailureReason::Stopped) {
            console.out.writeLine("Die Seiten der Website " + shownName(root)
                + " lassen sich nicht lesen: " + failureText(site.failure()).toUtf8());
        }
        return site.failure();
    }
    return std::optional<RunLinks>(RunLinks(root, std::move(site).value()));
}

// Unlike read(), takes folder itself as the root where no site is found, so success always carries
// links. A failure is handed back without a line on the console.
Result<RunLinks> RunLinks::readAsRoot(const QByteArray &folder)
{
    QByteArray root = siteRootFor(
        folder, indexPagesIn(folder), withTrailingSeparator(nativePath(QDir::homePath())));
    if (root.isEmpty()) {
        root = folder;
    }
    Result<SiteLinks> site = readSite(root);
    if (!site) {
        return site.failure();
    }
    return RunLinks(root, std::move(site).value());
}

void RunLinks::add(const QByteArray &folder, const std::vector<QByteArray> &names,
    const std::vector<Forecast> &forecasts)
{
    addRenames({ inSite(folder), &names, &forecasts }, m_renames);
}

void RunLinks::renamed(
    const QByteArray &folder, const QByteArray &oldName, const QByteArray &newName)
{
    m_renames.add(inSite(folder), oldName, newName);
}

// Needs the renames of the whole run gathered beforehand. Returns nothing when stopped midway,
// false when at least one page could not be adapted, otherwise true. Three pages mended with five
// changes and one page failed print 3, 5 and 1 and return false.
std::optional<bool> RunLinks::mend(Console &console, RunJournal *journal, bool probe)
{
    const SiteMending mending(m_site, m_renames);
    qsizetype pages = 0;
    qsizetype references = 0;
    qsizetype left = 0;
    // Pages are reported while the work goes on, so after a stop their lines are already out and
    // just the sums are left unsaid.
    const bool ended = !mendSite(
        m_root, mending, journal, probe,
        [&](const PageMending &page) {
            if (page.outcome == PageMending::Outcome::Mended) {
                ++pages;
                // Kept under the name the page was read with, not pageNow, because tell() looks
                // pages up by their name in m_site.
                m_mended.insert(page.page);
                for (const PageChange &change : page.changes) {
                    ++references;
                    console.out.writeLine(shownName(page.pageNow) + ':'
                        + QByteArray::number(change.line) + ": „" + shownName(change.before)
                        + "“ -> „" + shownName(change.after) + "“");
                }
                return;
            }
            ++left;
            console.out.writeLine(shownName(page.pageNow) + ": " + pageMendingText(page).toUtf8()
                + (page.outcome == PageMending::Outcome::Failed
                        ? ", " + failureText(page.failure).toUtf8()
                        : QByteArray()));
        },
        systemEndRequested);
    if (ended) {
        return std::nullopt;
    }
    printLine(console.out,
        (probe ? QStringLiteral("Seiten anzupassen: %1, Verweise anzupassen: %2")
               : QStringLiteral("Seiten angepasst: %1, Verweise angepasst: %2"))
                .arg(germanNumber(qint64(pages)))
                .arg(germanNumber(qint64(references)))
            + (left > 0
                    ? QStringLiteral(", Seiten nicht angepasst: %1").arg(germanNumber(qint64(left)))
                    : QString()));
    return left == 0;
}

std::array<qsizetype, linkFateCount> RunLinks::tell(Console &console, bool probe) const
{
    // Comes before the early return below, so unread pages are named even when the sums are not.
    for (const UnreadPage &page : m_site.unread) {
        console.out.writeLine(shownName(page.page) + ": nicht gelesen, "
            + (page.why == Unread::Failed ? failureText(page.failure) : unreadText(page)).toUtf8());
    }
    const std::vector<LinkFate> fates = this->fates();
    const SiteMending mending(m_site, m_renames);
    std::array<qsizetype, linkFateCount> counts {};
    QSet<qint32> brokenPages;
    // fates runs parallel to m_site.links. Each reference adds to exactly one count, so the counts
    // add up to the number of fates.
    for (size_t k = 0; k < fates.size(); ++k) {
        const SiteLink &link = m_site.links[k];
        const LinkFate fate = fates[k];
        // Rewritten in its page, it finds its file after the run: told with the page's changes.
        if (!m_mended.isEmpty() && m_mended.contains(m_site.page(link))
            && (fate == LinkFate::Broken || fate == LinkFate::Missing)
            && mending.newNames(m_site.target(link))) {
            ++counts[size_t(LinkFate::Mended)];
            continue;
        }
        ++counts[size_t(fate)];
        if (fate != LinkFate::Mended && fate != LinkFate::Broken) {
            continue;
        }
        if (fate == LinkFate::Broken) {
            // A set, so that a page counts once: three broken references on two pages give two
            // pages.
            brokenPages.insert(link.page);
        }
        const QByteArray text = fate == LinkFate::Mended
            ? (probe ? "passt danach" : "passt jetzt")
            : (probe ? "passt danach nicht mehr" : "passt nicht mehr");
        console.out.writeLine(shownName(m_site.page(link)) + ':' + QByteArray::number(link.line)
            + ": „" + shownName(m_site.written(link)) + "“ " + text);
    }
    // A run that does nothing to the references says nothing of them; a probe counts them.
    const qsizetype changed = counts[size_t(LinkFate::Mended)] + counts[size_t(LinkFate::Broken)];
    // With twelve references and none changed, a probe still prints its sums while a real run
    // stays silent, even if some are Missing.
    if (probe ? m_site.links.empty() : changed == 0) {
        return counts;
    }
    printLine(console.out,
        (probe ? QStringLiteral("Verweise der Website: danach repariert: %1, kaputt: %2, weiter "
                                "ohne Datei: %3")
               : QStringLiteral("Verweise der Website: repariert: %1, kaputt: %2, ohne Datei: %3"))
            .arg(germanNumber(qint64(counts[size_t(LinkFate::Mended)])))
            .arg(germanNumber(qint64(counts[size_t(LinkFate::Broken)])))
            .arg(germanNumber(qint64(counts[size_t(LinkFate::Missing)]))));
    if (!probe && counts[size_t(LinkFate::Broken)] > 0) {
        printLine(console.out,
            QStringLiteral("Die Umbenennung hat ") + countedLinks(counts[size_t(LinkFate::Broken)])
                + QStringLiteral(" in ") + countedPages(brokenPages.size())
                + QStringLiteral(" kaputt gemacht. Ein Lauf derselben Art mit "
                                 "--verweise-anpassen passt die Seiten an, auch jetzt noch."));
    }
    return counts;
}

} // namespace tarvolin
