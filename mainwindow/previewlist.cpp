/*
 * Predicts what a rename run would do to each listed file and to the links of the site around the
 * folder, and shows both as the list's notes. forecast works out the outcomes at once and starts
 * the reader; siteRead adds the link part when the pages arrive. The list's generation ties folder
 * state, site root and site together, so a late answer for an earlier listing is dropped. After a
 * run, afterRenames counts its effect on the same site data.
 */
#include "previewlist.h"

#include "platform/journal.h"
#include "platform/nativename.h"

#include <QSet>

namespace tarvolin {

PreviewList::PreviewList(QByteArray home)
    : m_home(std::move(home))
{
    QObject::connect(&m_reader, &SiteReader::siteRead, &m_reader,
        [this](const QByteArray &root, const std::shared_ptr<const SiteLinks> &site) {
            siteRead(root, site);
        });
}

PreviewList::~PreviewList()
{
    // The list has held a pointer to this object since setNotes(this), so it is taken back while
    // the list still lives.
    if (m_list) {
        m_list->setNotes(nullptr);
    }
}

void PreviewList::forecast(FileListBox &list, RenameMode mode)
{
    m_list = &list;
    m_mode = mode;
    // A change of mode alone skips this block: folder state and site stay, and only the forecasts
    // are made anew.
    if (m_listGeneration != list.generation()) {
        m_listGeneration = list.generation();
        m_site.reset();
        m_links = LinkForecast();
        // Needed even where the new folder has no site: reading() would otherwise stay true and
        // note would go on announcing pages.
        m_reader.cancel();
        m_siteRoot.clear();
        Result<FolderState> state = folderState(list.folder(), list.names(), list.otherEntries());
        if (!state) {
            // A folder that went away meanwhile: the list says nothing it cannot know.
            m_folderState = FolderState();
            m_forecasts.clear();
            list.setNotes(nullptr);
            return;
        }
        m_folderState = std::move(state).value();
        m_siteRoot = siteRootFor(list.folder(), m_folderState.entries, m_home);
        if (!m_siteRoot.isEmpty()) {
            m_reader.read(m_siteRoot);
        }
    }
    tarvolin::forecast(mode, list.names(), m_folderState, m_forecasts);
    // Must follow the line above, because it takes m_forecasts by pointer; until the site is read
    // it leaves m_links empty.
    forecastLinks();
    list.setNotes(this);
}

void PreviewList::siteRead(const QByteArray &root, const std::shared_ptr<const SiteLinks> &site)
{
    // A site read for names the list no longer shows is of no use.
    if (!m_list || root != m_siteRoot || m_listGeneration != m_list->generation()) {
        return;
    }
    m_site = site;
    forecastLinks();
    m_list->setNotes(this);
}

void PreviewList::forecastLinks()
{
    // mid leaves the folder's part below the root: with root /srv/web/ and folder /srv/web/img/
    // that is img/.
    m_links = m_site
        ? tarvolin::forecastLinks(*m_site,
            { siteForm(m_list->folder().mid(m_siteRoot.size())), &m_list->names(), &m_forecasts })
        : LinkForecast();
}

void PreviewList::waitForSite()
{
    // siteRead was connected in the constructor, before the quit of the waiting loop, so m_site is
    // already set when a delivery ends the wait.
    m_reader.waitForSite();
}

QString PreviewList::note(qsizetype k) const
{
    if (k >= qsizetype(m_forecasts.size())) {
        return QString();
    }
    QString text = outcomeText(m_forecasts[size_t(k)], m_folderState.store);
    if (m_reader.reading()) {
        return text + QStringLiteral("\nDie Seiten der Website werden noch gelesen.");
    }
    if (k < qsizetype(m_links.files.size())) {
        if (const FileLinks &links = m_links.files[size_t(k)]; !links.empty()) {
            text += u'\n' + fileLinksText(links);
        }
    }
    if (m_site && !m_site->unread.empty()) {
        text += u'\n' + unreadPagesText(*m_site);
    }
    return text;
}

bool PreviewList::marked(qsizetype k) const
{
    return k < qsizetype(m_forecasts.size()) && m_forecasts[size_t(k)].refused();
}

LinkOutlook PreviewList::outlook() const
{
    LinkOutlook outlook;
    if (!m_site) {
        return outlook;
    }
    // The set counts a page once: three broken links on two pages give broken 3 and brokenPages 2.
    QSet<qint32> pages;
    for (size_t k = 0; k < m_links.fates.size(); ++k) {
        if (m_links.fates[k] == LinkFate::Broken) {
            ++outlook.broken;
            pages.insert(m_site->links[k].page);
        }
    }
    outlook.brokenPages = pages.size();
    // What breaks in the pages that were not read is not known.
    outlook.notRead = unreadPagesText(*m_site);
    outlook.mendable = RunJournal::keepsPages();
    return outlook;
}

LinkReport PreviewList::afterRenames(const std::vector<std::pair<QByteArray, QByteArray>> &renames,
    bool rewrite, RunJournal &journal)
{
    LinkReport report;
    if (!m_site || !m_list) {
        return report;
    }
    const QByteArray folder = m_list->folder().mid(m_siteRoot.size());
    SiteRenames made;
    for (const auto &[oldName, newName] : renames) {
        made.add(folder, oldName, newName);
    }
    const SiteMending mending(*m_site, made);
    QSet<QByteArray> rewritten;
    if (rewrite) {
        mendSite(m_siteRoot, mending, &journal, false, [&](const PageMending &page) {
            if (page.outcome == PageMending::Outcome::Mended) {
                // Recorded as page.page, not pageNow, because the loop below looks it up by
                // m_site->page(link).
                rewritten.insert(page.page);
                ++report.rewrittenPages;
                report.rewritten += qsizetype(page.changes.size());
            } else {
                report.pagesLeft << displayPath(page.pageNow) + QStringLiteral(" (")
                        + pageMendingText(page) + u')';
            }
        });
    }
    // These fates follow from the renames alone and know nothing of the rewriting, so the loop
    // passes over links to renamed targets in rewritten pages; else a link put right would still
    // count as broken.
    const std::vector<LinkFate> fates = linkFates(*m_site, made);
    QSet<qint32> brokenPages;
    for (size_t k = 0; k < fates.size(); ++k) {
        const SiteLink &link = m_site->links[k];
        if ((fates[k] == LinkFate::Broken || fates[k] == LinkFate::Missing)
            && rewritten.contains(m_site->page(link)) && mending.newNames(m_site->target(link))) {
            continue;
        }
        if (fates[k] == LinkFate::Broken) {
            ++report.broken;
            brokenPages.insert(link.page);
        } else if (fates[k] == LinkFate::Mended) {
            ++report.mended;
        }
    }
    report.brokenPages = brokenPages.size();
    return report;
}

} // namespace tarvolin
