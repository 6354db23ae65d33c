#pragma once

#include "platform/toolkit/filelistbox.h"
#include "renaming/preview.h"

namespace tarvolin {

// The prediction as the file list shows it: each entry's outcome in its tooltip and description,
// refused entries marked.
class PreviewList : public EntryNotes
{
public:
    // Works out what a run of mode would do with the files list shows, and shows it there. The
    // folder's store is probed once for each reading of the list.
    void forecast(FileListBox &list, RenameMode mode);

    QString note(qsizetype k) const override;
    bool marked(qsizetype k) const override;

private:
    FolderState m_folderState;
    quint64 m_listGeneration = 0; // the list's generation the store was probed for
    std::vector<Forecast> m_forecasts;
};

} // namespace tarvolin
