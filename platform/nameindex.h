#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvolin {

// The entry names of one folder, to tell whether a name is taken: by an entry of exactly those
// bytes, or, on a store that ignores letter case, by another entry that equals it when case is
// ignored. Whoever renames keeps it in step.
//
// Folders of many thousand entries are looked up for every listed file, so the names sit in one
// flat table instead of a node for each; the case-ignoring forms are made only once they are
// asked for.
class NameIndex
{
public:
    void reserve(qsizetype count);
    void insert(const QByteArray &name);
    void erase(const QByteArray &name);
    // The entry from is now called to.
    void rename(const QByteArray &from, const QByteArray &to);
    void clear();

    bool contains(const QByteArray &name) const;
    // An entry other than self that equals name when letter case is ignored, if there is one.
    std::optional<QByteArray> otherSpelling(const QByteArray &name, const QByteArray &self) const;
    qsizetype size() const { return m_size; }

    // A rename of a series that would not take place, and the entry that holds its new name.
    struct Blocked
    {
        qsizetype k; // the rename's place in the series
        QByteArray holder;
        // Where the holder got its name earlier in the series, that rename's place; else -1.
        qsizetype madeBy = -1;
    };
    // Which renames of from[k] to to[k], for each k where tries[k], made one after the other and
    // each unless its new name is taken (by an entry of those bytes, or where letter case is
    // ignored, by another entry that equals it then, as contains and otherSpelling tell), would not
    // take place, in the order of k. The index itself stays as it is; every from[k] must be an
    // entry of it.
    std::vector<Blocked> blockedRenames(const std::vector<QByteArray> &from,
        const std::vector<QByteArray> &to, const std::vector<char> &tries, bool ignoringCase) const;

private:
    // The series of renames that blockedRenames follows, one rename at a time.
    class Series;

    // Open addressing with linear probing over entry ids; a slot holds the key's hash and the id
    // plus one, 0 where the slot is free.
    struct Slot
    {
        uint32_t hash = 0;
        uint32_t id = 0;
    };
    std::optional<uint32_t> find(const QByteArray &name, uint32_t hash) const;
    void rebuild(size_t capacity);
    void makeFolded() const;

    std::vector<QByteArray> m_names; // by id; null where the entry was erased
    std::vector<uint32_t> m_freeIds;
    std::vector<Slot> m_byName;
    qsizetype m_size = 0;

    mutable bool m_foldedMade = false;
    mutable std::vector<QByteArray> m_folded; // by id
    mutable std::vector<Slot> m_byFolded;
};

} // namespace tarvolin
