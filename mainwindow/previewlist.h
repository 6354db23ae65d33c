#pragma once

#include "sitereader.h"

#include "links/linkforecast.h"
#include "links/sitemending.h"
#include "renaming/preview.h"
#include "renaming/renameview.h"
#include "toolkit/filelistbox.h"

#include <memory>

namespace tarvolin {

// The prediction as the file list shows it: each entry's outcome in its tooltip and description,
// with what becomes of the references of the site's pages to it; refused entries marked. The
// site's pages are read off the window's thread: the notes tell the references once they are.
class PreviewList : public EntryNotes
{
public:
    // home: the folder the search for the site's root never goes above.
    explicit PreviewList(QByteArray home = {});
    ~PreviewList() override;

    // Works out what a run of mode would do with the files list shows, and shows it there. The
    // folder's store is probed, and the reading of the site's pages begun, once for each
    // reading of the list; list must outlive this object.
    void forecast(FileListBox &list, RenameMode mode);

    QString note(qsizetype k) const override;
    bool marked(qsizetype k) const override;

    // Until the site of the folder listed is read, where it is being read: a run must know what
    // it breaks before it begins.
    void waitForSite();
    // What the run foretold does to the site's references.
    LinkOutlook outlook() const;
    // What the renames made (old name, new name, in the folder listed) did to the site's
    // references, and where rewrite is set, what became of the pages rewritten after them, their
    // old contents into journal.
    LinkReport afterRenames(const std::vector<std::pair<QByteArray, QByteArray>> &renames,
        bool rewrite, RunJournal &journal);
    // The site of the folder listed as far as it is read: null while it is read, and where the
    // folder belongs to no site or its site could not be read.
    const SiteLinks *site() const { return m_site.get(); }
    // Tells whenever a site has been read and the notes tell its references.
    SiteReader &reader() { return m_reader; }

private:
    void siteRead(const QByteArray &root, const std::shared_ptr<const SiteLinks> &site);
    void forecastLinks();

    QByteArray m_home;
    FileListBox *m_list = nullptr;
    RenameMode m_mode = RenameMode::optklein;
    FolderState m_folderState;
    quint64 m_listGeneration = 0; // the list's generation the store was probed for
    std::vector<Forecast> m_forecasts;
    // The site that the listed folder belongs to (siteRootFor), where it has one, once read.
    SiteReader m_reader;
    QByteArray m_siteRoot; // empty where the folder belongs to no site
    std::shared_ptr<const SiteLinks> m_site;
    LinkForecast m_links;
};

} // namespace tarvolin
