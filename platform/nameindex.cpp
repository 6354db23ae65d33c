#include "nameindex.h"

#include "casemapping.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <bit>

namespace tarvolin {
namespace {

uint32_t hashOf(QByteArrayView key)
{
    return uint32_t(qHash(key));
}

// Calls found(id) for every id stored under hash, in probe order, until it returns true.
template <typename Table, typename Found> bool scan(const Table &table, uint32_t hash, Found found)
{
    if (table.empty()) {
        return false;
    }
    const size_t mask = table.size() - 1;
    for (size_t i = hash & mask; table[i].id != 0; i = (i + 1) & mask) {
        if (table[i].hash == hash && found(table[i].id - 1)) {
            return true;
        }
    }
    return false;
}

template <typename Table> void place(Table &table, uint32_t hash, uint32_t id)
{
    const size_t mask = table.size() - 1;
    size_t i = hash & mask;
    while (table[i].id != 0) {
        i = (i + 1) & mask;
    }
    table[i] = { hash, id + 1 };
}

// Takes id out and moves the slots after it back, so that no probe meets a gap before its end.
template <typename Table> void unplace(Table &table, uint32_t hash, uint32_t id)
{
    const size_t mask = table.size() - 1;
    size_t i = hash & mask;
    while (table[i].id != id + 1) {
        i = (i + 1) & mask;
    }
    for (size_t j = (i + 1) & mask; table[j].id != 0; j = (j + 1) & mask) {
        const size_t home = table[j].hash & mask;
        // A slot whose home lies cyclically in (i, j] stays where it is.
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            table[i] = table[j];
            i = j;
        }
    }
    table[i] = {};
}

// A set of hashes that may say yes wrongly, never no: two bits of one 64-bit word for each hash,
// small enough to stay in the processor's cache where a table of the names would not, and one
// memory access for each question.
class HashBits
{
public:
    explicit HashBits(size_t count)
    {
        const size_t words = std::bit_ceil(std::max<size_t>(1, count / 4));
        m_words.assign(words, 0);
        m_shift = 32 - std::countr_zero(words);
    }

    void set(uint32_t hash) { word(hash) |= bits(hash); }
    bool test(uint32_t hash) const { return (m_words[index(hash)] & bits(hash)) == bits(hash); }

private:
    size_t index(uint32_t hash) const
    {
        return m_shift == 32 ? 0 : size_t(uint32_t(hash * 0x9E3779B1u) >> m_shift);
    }
    uint64_t &word(uint32_t hash) { return m_words[index(hash)]; }
    static uint64_t bits(uint32_t hash)
    {
        return uint64_t(1) << (hash & 63) | uint64_t(1) << ((hash >> 6) & 63);
    }

    std::vector<uint64_t> m_words;
    int m_shift = 0;
};

} // namespace

void NameIndex::reserve(qsizetype count)
{
    m_names.reserve(size_t(count));
    const size_t wanted = std::bit_ceil(size_t(count) * 2);
    if (wanted > m_byName.size()) {
        rebuild(wanted);
    }
}

void NameIndex::rebuild(size_t capacity)
{
    m_byName.assign(capacity, {});
    if (m_foldedMade) {
        m_byFolded.assign(capacity, {});
    }
    for (uint32_t id = 0; id < m_names.size(); ++id) {
        if (m_names[id].isNull()) {
            continue;
        }
        place(m_byName, hashOf(m_names[id]), id);
        if (m_foldedMade) {
            place(m_byFolded, hashOf(m_folded[id]), id);
        }
    }
}

std::optional<uint32_t> NameIndex::find(const QByteArray &name, uint32_t hash) const
{
    std::optional<uint32_t> result;
    scan(m_byName, hash, [&](uint32_t id) {
        if (m_names[id] != name) {
            return false;
        }
        result = id;
        return true;
    });
    return result;
}

void NameIndex::insert(const QByteArray &name)
{
    const uint32_t hash = hashOf(name);
    if (find(name, hash)) {
        return;
    }
    if (size_t(m_size + 1) * 2 > m_byName.size()) {
        rebuild(std::max<size_t>(16, m_byName.size() * 2));
    }
    uint32_t id;
    if (!m_freeIds.empty()) {
        id = m_freeIds.back();
        m_freeIds.pop_back();
        m_names[id] = name;
    } else {
        id = uint32_t(m_names.size());
        m_names.push_back(name);
        if (m_foldedMade) {
            m_folded.emplace_back();
        }
    }
    place(m_byName, hash, id);
    if (m_foldedMade) {
        m_folded[id] = foldedName(name);
        place(m_byFolded, hashOf(m_folded[id]), id);
    }
    ++m_size;
}

void NameIndex::erase(const QByteArray &name)
{
    const uint32_t hash = hashOf(name);
    const std::optional<uint32_t> id = find(name, hash);
    if (!id) {
        return;
    }
    unplace(m_byName, hash, *id);
    if (m_foldedMade) {
        unplace(m_byFolded, hashOf(m_folded[*id]), *id);
        m_folded[*id] = QByteArray();
    }
    m_names[*id] = QByteArray();
    m_freeIds.push_back(*id);
    --m_size;
}

void NameIndex::rename(const QByteArray &from, const QByteArray &to)
{
    erase(from);
    insert(to);
}

void NameIndex::clear()
{
    *this = NameIndex();
}

bool NameIndex::contains(const QByteArray &name) const
{
    return find(name, hashOf(name)).has_value();
}

void NameIndex::makeFolded() const
{
    if (m_foldedMade) {
        return;
    }
    m_folded.assign(m_names.size(), QByteArray());
    m_byFolded.assign(m_byName.size(), {});
    for (uint32_t id = 0; id < m_names.size(); ++id) {
        if (!m_names[id].isNull()) {
            m_folded[id] = foldedName(m_names[id]);
            place(m_byFolded, hashOf(m_folded[id]), id);
        }
    }
    m_foldedMade = true;
}

std::optional<QByteArray> NameIndex::otherSpelling(
    const QByteArray &name, const QByteArray &self) const
{
    makeFolded();
    const QByteArray folded = foldedName(name);
    std::optional<QByteArray> result;
    scan(m_byFolded, hashOf(folded), [&](uint32_t id) {
        if (m_folded[id] != folded || m_names[id] == self) {
            return false;
        }
        result = m_names[id];
        return true;
    });
    return result;
}

// Follows a series of renames through the index without changing it. Renaming entry by entry in
// a copy of the index would cost two random look-ups in a large table for every file. Instead the
// series keeps small bit sets of the names it has made and freed, and looks into a table only
// where they or the index's own hashes say it may have to.
class NameIndex::Series
{
public:
    Series(const NameIndex &index, const std::vector<QByteArray> &from,
        const std::vector<QByteArray> &to, bool ignoringCase)
        : m_index(index)
        , m_from(from)
        , m_to(to)
        , m_ignoringCase(ignoringCase)
        , m_table(tableOf(index, ignoringCase))
        , m_keys(ignoringCase ? index.m_folded : index.m_names)
        , m_entries(size_t(index.m_size))
        , m_made(from.size())
        , m_freed(from.size())
        , m_renamed(from.size(), 0)
        , m_madeKeys(ignoringCase ? from.size() : 0)
        , m_madeHashes(from.size(), 0)
    {
        for (const Slot &slot : m_table) {
            if (slot.id != 0) {
                m_entries.set(slot.hash);
            }
        }
    }

    // Renames from[k] to to[k] unless its new name is taken; else tells what holds that name.
    std::optional<Blocked> rename(size_t k)
    {
        const QByteArray key = m_ignoringCase ? foldedName(m_to[k]) : m_to[k];
        const uint32_t hash = hashOf(key);
        std::optional<Blocked> block = madeBefore(k, key, hash);
        if (!block) {
            block = entryInTheWay(k, key, hash);
        }
        if (!block) {
            m_renamed[k] = 1;
            m_made.set(hash);
            m_madeHashes[k] = hash;
            if (m_ignoringCase) {
                m_madeKeys[k] = key;
            }
            m_freed.set(hashOf(m_from[k]));
        }
        return block;
    }

private:
    // The table of the keys a name is compared by, made first where letter case is ignored.
    static const std::vector<Slot> &tableOf(const NameIndex &index, bool ignoringCase)
    {
        if (!ignoringCase) {
            return index.m_byName;
        }
        index.makeFolded();
        return index.m_byFolded;
    }

    // A rename before k in the series that gave a file the name of key.
    std::optional<Blocked> madeBefore(size_t k, const QByteArray &key, uint32_t hash)
    {
        std::optional<Blocked> block;
        if (!m_made.test(hash)) {
            return block;
        }
        if (m_madeTable.empty()) {
            m_madeTable.assign(std::bit_ceil(std::max<size_t>(16, m_from.size() * 2)), {});
        }
        // The names made, filled up to where they are needed.
        for (; m_madeIndexed < k; ++m_madeIndexed) {
            if (m_renamed[m_madeIndexed]) {
                place(m_madeTable, m_madeHashes[m_madeIndexed], uint32_t(m_madeIndexed));
            }
        }
        scan(m_madeTable, hash, [&](uint32_t j) {
            if ((m_ignoringCase ? m_madeKeys[j] : m_to[j]) != key) {
                return false;
            }
            block = Blocked { qsizetype(k), m_to[j], qsizetype(j) };
            return true;
        });
        return block;
    }

    // An entry of the index with the name of key that no rename before k took away, other than
    // the file itself where letter case is ignored.
    std::optional<Blocked> entryInTheWay(size_t k, const QByteArray &key, uint32_t hash)
    {
        std::optional<Blocked> block;
        if (!m_entries.test(hash)) {
            return block;
        }
        scan(m_table, hash, [&](uint32_t id) {
            const QByteArray &name = m_index.m_names[id];
            if (m_keys[id] != key || (m_ignoringCase && name == m_from[k])
                || renamedAway(name, k)) {
                return false;
            }
            block = Blocked { qsizetype(k), name };
            return true;
        });
        return block;
    }

    // Whether a rename before k took the entry name away.
    bool renamedAway(const QByteArray &name, size_t k)
    {
        if (!m_freed.test(hashOf(name))) {
            return false;
        }
        // Where each from name stands in the series, made when first needed.
        if (m_fromTable.empty()) {
            m_fromTable.assign(std::bit_ceil(std::max<size_t>(16, m_from.size() * 2)), {});
            for (size_t j = 0; j < m_from.size(); ++j) {
                place(m_fromTable, hashOf(m_from[j]), uint32_t(j));
            }
        }
        return scan(m_fromTable, hashOf(name),
            [&](uint32_t j) { return j < k && m_renamed[j] && m_from[j] == name; });
    }

    const NameIndex &m_index;
    const std::vector<QByteArray> &m_from;
    const std::vector<QByteArray> &m_to;
    const bool m_ignoringCase;
    const std::vector<Slot> &m_table;
    const std::vector<QByteArray> &m_keys;
    HashBits m_entries;
    HashBits m_made;
    HashBits m_freed;
    std::vector<char> m_renamed;
    std::vector<QByteArray> m_madeKeys;
    std::vector<uint32_t> m_madeHashes;
    std::vector<Slot> m_madeTable;
    size_t m_madeIndexed = 0;
    std::vector<Slot> m_fromTable;
};

std::vector<NameIndex::Blocked> NameIndex::blockedRenames(const std::vector<QByteArray> &from,
    const std::vector<QByteArray> &to, const std::vector<char> &tries, bool ignoringCase) const
{
    Series series(*this, from, to, ignoringCase);
    std::vector<Blocked> blocked;
    for (size_t k = 0; k < from.size(); ++k) {
        if (!tries[k]) {
            continue;
        }
        if (std::optional<Blocked> block = series.rename(k)) {
            blocked.push_back(std::move(*block));
        }
    }
    return blocked;
}

} // namespace tarvolin
