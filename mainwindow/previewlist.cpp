#include "previewlist.h"

namespace tarvolin {

PreviewList::PreviewList(QByteArray home)
    : m_home(std::move(home))
{ }

void PreviewList::forecast(FileListBox &list, RenameMode mode)
{
    if (m_listGeneration != list.generation()) {
        m_listGeneration = list.generation();
        m_site.reset();
        m_links = LinkForecast();
        Result<FolderState> state = folderState(list.folder(), list.names(), list.otherEntries());
        if (!state) {
            // A folder that went away meanwhile: the list says nothing it cannot know.
            m_folderState = FolderState();
            m_forecasts.clear();
            list.setNotes(nullptr);
            return;
        }
        m_folderState = std::move(state).value();
        const QByteArray root = siteRootFor(list.folder(), m_folderState.entries, m_home);
        if (!root.isEmpty()) {
            if (Result<SiteLinks> site = readSiteLinks(root, maxSiteEntries)) {
                m_site = std::move(site).value();
                m_folderInSite = siteForm(list.folder().mid(root.size()));
            }
        }
    }
    tarvolin::forecast(mode, list.names(), m_folderState, m_forecasts);
    if (m_site) {
        m_links = forecastLinks(*m_site, { m_folderInSite, &list.names(), &m_forecasts });
    }
    list.setNotes(this);
}

QString PreviewList::note(qsizetype k) const
{
    if (k >= qsizetype(m_forecasts.size())) {
        return QString();
    }
    QString text = outcomeText(m_forecasts[size_t(k)], m_folderState.store);
    if (k < qsizetype(m_links.files.size())) {
        if (const FileLinks &links = m_links.files[size_t(k)]; !links.empty()) {
            text += u'\n' + fileLinksText(links);
        }
    }
    return text;
}

bool PreviewList::marked(qsizetype k) const
{
    return k < qsizetype(m_forecasts.size()) && m_forecasts[size_t(k)].refused();
}

QString PreviewList::brokenLinks() const
{
    return m_site ? brokenLinksText(*m_site, m_links) : QString();
}

} // namespace tarvolin
