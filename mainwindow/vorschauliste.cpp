#include "vorschauliste.h"

namespace tarvolin {

void Vorschauliste::vorhersagen(FileListBox &list, RenameMode mode)
{
    // A folder click shows the folder twice over (the folder list's change, then the click).
    if (m_liste == list.generation() && m_mode == mode && list.hasNotes()) {
        return;
    }
    m_mode = mode;
    if (m_liste != list.generation()) {
        m_liste = list.generation();
        Result<Ordnerstand> stand = ordnerstand(list.folder(), list.names(), list.otherEntries());
        if (!stand) {
            // A folder that went away meanwhile: the list says nothing it cannot know.
            m_stand = Ordnerstand();
            m_vorhersagen.clear();
            list.setNotes(nullptr);
            return;
        }
        m_stand = std::move(stand).value();
    }
    tarvolin::vorhersagen(mode, list.names(), m_stand, m_vorhersagen);
    list.setNotes(this);
}

QString Vorschauliste::note(qsizetype k) const
{
    return k < qsizetype(m_vorhersagen.size())
        ? ausgangstext(m_vorhersagen[size_t(k)], m_stand.datenträger)
        : QString();
}

bool Vorschauliste::marked(qsizetype k) const
{
    return k < qsizetype(m_vorhersagen.size()) && m_vorhersagen[size_t(k)].abgelehnt();
}

} // namespace tarvolin
