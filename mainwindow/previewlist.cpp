#include "previewlist.h"

namespace tarvolin {

void PreviewList::forecast(FileListBox &list, RenameMode mode)
{
    if (m_listGeneration != list.generation()) {
        m_listGeneration = list.generation();
        Result<FolderState> state = folderState(list.folder(), list.names(), list.otherEntries());
        if (!state) {
            // A folder that went away meanwhile: the list says nothing it cannot know.
            m_folderState = FolderState();
            m_forecasts.clear();
            list.setNotes(nullptr);
            return;
        }
        m_folderState = std::move(state).value();
    }
    tarvolin::forecast(mode, list.names(), m_folderState, m_forecasts);
    list.setNotes(this);
}

QString PreviewList::note(qsizetype k) const
{
    return k < qsizetype(m_forecasts.size())
        ? outcomeText(m_forecasts[size_t(k)], m_folderState.store)
        : QString();
}

bool PreviewList::marked(qsizetype k) const
{
    return k < qsizetype(m_forecasts.size()) && m_forecasts[size_t(k)].refused();
}

} // namespace tarvolin
