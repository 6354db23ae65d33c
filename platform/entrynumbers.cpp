#include "entrynumbers.h"

#include <QHashFunctions>

#include <bit>
#include <cstdint>
#include <cstring>

namespace tarvolin {
namespace {

quint64 wordAt(const char *p)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The name's bytes mixed eight at a time, from the process's own seed, so that no one can choose
// names that all fall on one slot: qHash would cost more than the rest of a lookup.
quint64 hashOf(QByteArrayView name)
{
    static const quint64 seed = quint64(QHashSeed::globalSeed());
    constexpr quint64 factor = 0x9e3779b97f4a7c15;
    const char *p = name.data();
    const size_t size = size_t(name.size());
    quint64 h = seed ^ size;
    const auto mix = [&h](quint64 word) {
        h = (h ^ word) * factor;
        h ^= h >> 29;
    };
    if (size >= 8) {
        for (size_t k = 0; k + 8 < size; k += 8) {
            mix(wordAt(p + k));
        }
        // The last eight bytes, which may reach into the word before.
        mix(wordAt(p + size - 8));
    } else {
        char word[8] = {};
        for (size_t k = 0; k < size; ++k) {
            word[k] = p[k];
        }
        mix(wordAt(word));
    }
    // Every bit of the hash depends on every byte of the name.
    h = (h ^ (h >> 32)) * factor;
    return h ^ (h >> 29);
}

} // namespace

void EntryNumbers::add(QByteArrayView name, quint64 number)
{
    // Beyond what a slot can point to, a name is left out: its file's row then carries no
    // number, as on a store that keeps none.
    if (m_entries.size() + 1 >= UINT32_MAX) {
        return;
    }
    m_entries.push_back({ hashOf(name), number });
    m_slots.clear();
}

std::optional<quint64> EntryNumbers::find(QByteArrayView name) const
{
    if (m_entries.empty()) {
        return std::nullopt;
    }
    // At most two thirds full, so that a probe ends soon, mostly within the slot's cache line.
    if (m_slots.empty()) {
        m_slots.resize(std::bit_ceil(m_entries.size() + m_entries.size() / 2 + 1));
        const size_t mask = m_slots.size() - 1;
        for (size_t k = 0; k < m_entries.size(); ++k) {
            size_t i = size_t(m_entries[k].hash >> 32) & mask;
            while (m_slots[i] != 0) {
                i = (i + 1) & mask;
            }
            m_slots[i] = uint32_t(k + 1);
        }
    }
    const quint64 hash = hashOf(name);
    const size_t mask = m_slots.size() - 1;
    std::optional<quint64> found;
    // On to the end of the run of slots: a second entry of the same hash makes the name's number
    // unknown.
    for (size_t i = size_t(hash >> 32) & mask; m_slots[i] != 0; i = (i + 1) & mask) {
        const Entry &entry = m_entries[m_slots[i] - 1];
        if (entry.hash == hash) {
            if (found) {
                return std::nullopt;
            }
            found = entry.number;
        }
    }
    return found;
}

void EntryNumbers::clear()
{
    m_entries.clear();
    m_slots.clear();
}

} // namespace tarvolin
