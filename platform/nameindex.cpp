#include "nameindex.h"

#include "casemapping.h"

namespace tarvolin {

void NameIndex::insert(const QByteArray &name)
{
    if (m_names.insert(name).second) {
        m_spellings.emplace(foldedName(name), name);
    }
}

void NameIndex::erase(const QByteArray &name)
{
    if (m_names.erase(name) == 0) {
        return;
    }
    auto [first, last] = m_spellings.equal_range(foldedName(name));
    for (auto it = first; it != last; ++it) {
        if (it->second == name) {
            m_spellings.erase(it);
            return;
        }
    }
}

void NameIndex::rename(const QByteArray &from, const QByteArray &to)
{
    erase(from);
    insert(to);
}

void NameIndex::clear()
{
    m_names.clear();
    m_spellings.clear();
}

bool NameIndex::contains(const QByteArray &name) const
{
    return m_names.contains(name);
}

std::optional<QByteArray> NameIndex::otherSpelling(
    const QByteArray &name, const QByteArray &self) const
{
    auto [first, last] = m_spellings.equal_range(foldedName(name));
    for (auto it = first; it != last; ++it) {
        if (it->second != self) {
            return it->second;
        }
    }
    return std::nullopt;
}

} // namespace tarvolin
