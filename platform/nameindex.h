#pragma once

#include <QByteArray>
#include <QHashFunctions>

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tarvolin {

// The entry names of one folder, to tell whether a name is taken: by an entry of exactly those
// bytes, or, on a store that ignores letter case, by another entry that equals it when case is
// ignored. Whoever renames keeps it in step.
class NameIndex
{
public:
    void insert(const QByteArray &name);
    void erase(const QByteArray &name);
    // The entry from is now called to.
    void rename(const QByteArray &from, const QByteArray &to);
    void clear();

    bool contains(const QByteArray &name) const;
    // An entry other than self that equals name when letter case is ignored, if there is one.
    std::optional<QByteArray> otherSpelling(const QByteArray &name, const QByteArray &self) const;
    qsizetype size() const { return qsizetype(m_names.size()); }

private:
    struct ByteHash
    {
        size_t operator()(const QByteArray &name) const noexcept { return qHash(name); }
    };

    std::unordered_set<QByteArray, ByteHash> m_names;
    // Folded form to every entry of that form.
    std::unordered_multimap<QByteArray, QByteArray, ByteHash> m_spellings;
};

} // namespace tarvolin
