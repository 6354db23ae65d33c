#pragma once

#include "links/linkforecast.h"
#include "renaming/preview.h"
#include "toolkit/filelistbox.h"

#include <optional>

namespace tarvolin {

// The prediction as the file list shows it: each entry's outcome in its tooltip and description,
// with what becomes of the references of the site's pages to it; refused entries marked.
class PreviewList : public EntryNotes
{
public:
    // home: the folder the search for the site's root never goes above.
    explicit PreviewList(QByteArray home = {});

    // Works out what a run of mode would do with the files list shows, and shows it there. The
    // folder's store is probed, and the site's pages read, once for each reading of the list.
    void forecast(FileListBox &list, RenameMode mode);

    QString note(qsizetype k) const override;
    bool marked(qsizetype k) const override;

    // What the run foretold breaks of the site's references, in a sentence; empty where nothing.
    QString brokenLinks() const;

private:
    QByteArray m_home;
    FolderState m_folderState;
    quint64 m_listGeneration = 0; // the list's generation the store was probed for
    std::vector<Forecast> m_forecasts;
    // The site that the listed folder belongs to (siteRootFor), where it has one.
    std::optional<SiteLinks> m_site;
    QByteArray m_folderInSite;
    LinkForecast m_links;
};

} // namespace tarvolin
