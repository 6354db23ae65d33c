#include "previewlist.h"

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
    if (m_list) {
        m_list->setNotes(nullptr);
    }
}

void PreviewList::forecast(FileListBox &list, RenameMode mode)
{
    m_list = &list;
    m_mode = mode;
    if (m_listGeneration != list.generation()) {
        m_listGeneration = list.generation();
        m_site.reset();
        m_links = LinkForecast();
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
    m_links = m_site ? tarvolin::forecastLinks(*m_site,
                  { m_list->folder().mid(m_siteRoot.size()), &m_list->names(), &m_forecasts })
                     : LinkForecast();
}

void PreviewList::waitForSite()
{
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

QString PreviewList::brokenLinks() const
{
    if (!m_site) {
        return QString();
    }
    const QString broken = brokenLinksText(*m_site, m_links);
    // What breaks in the pages that were not read is not known.
    return broken.isEmpty() || m_site->unread.empty() ? broken
                                                      : broken + u' ' + unreadPagesText(*m_site);
}

} // namespace tarvolin
