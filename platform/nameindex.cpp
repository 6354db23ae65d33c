#include "nameindex.h"

#include "casemapping.h"

#include <QHashFunctions>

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
    if (!find(name, hash)) {
        add(name, hash, nullptr);
    }
}

// Adds name, known to be absent; folded is its folded form where the caller has it.
void NameIndex::add(const QByteArray &name, uint32_t hash, const QByteArray *folded)
{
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
        m_folded[id] = folded ? *folded : foldedName(name);
        place(m_byFolded, hashOf(m_folded[id]), id);
    }
    ++m_size;
}

void NameIndex::erase(const QByteArray &name)
{
    remove(name, hashOf(name));
}

void NameIndex::remove(const QByteArray &name, uint32_t hash)
{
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

std::optional<QByteArray> NameIndex::renameUnlessTaken(
    const QByteArray &from, const QByteArray &to, bool ignoringCase)
{
    const uint32_t hash = hashOf(to);
    QByteArray folded;
    if (ignoringCase) {
        makeFolded();
        folded = foldedName(to);
        if (std::optional<QByteArray> holder = spelling(folded, hashOf(folded), from)) {
            return holder;
        }
    } else if (find(to, hash)) {
        return to;
    }
    remove(from, hashOf(from));
    // Where case is ignored, no entry of to's bytes is left either: it would equal to.
    add(to, hash, ignoringCase ? &folded : nullptr);
    return std::nullopt;
}

void NameIndex::clear()
{
    *this = NameIndex();
}

bool NameIndex::contains(const QByteArray &name) const
{
    return find(name, hashOf(name)).has_value();
}

void NameIndex::prefetch(const QByteArray &name, bool ignoringCase) const
{
    const std::vector<Slot> &table = ignoringCase ? m_byFolded : m_byName;
    if (!table.empty()) {
        const uint32_t hash = hashOf(ignoringCase ? foldedName(name) : name);
        __builtin_prefetch(&table[hash & (table.size() - 1)]);
    }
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
    return spelling(folded, hashOf(folded), self);
}

std::optional<QByteArray> NameIndex::spelling(
    const QByteArray &folded, uint32_t hash, const QByteArray &self) const
{
    std::optional<QByteArray> result;
    scan(m_byFolded, hash, [&](uint32_t id) {
        if (m_folded[id] != folded || m_names[id] == self) {
            return false;
        }
        result = m_names[id];
        return true;
    });
    return result;
}

} // namespace tarvolin
