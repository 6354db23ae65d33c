#include "entrynumbers.h"

#include <QHashFunctions>

#include <bit>
#include <cstring>

namespace tarvolin {
namespace {

// The name's bytes mixed eight at a time, from the process's own seed, so that no one can choose
// names that all fall on one slot: qHash would cost more than the rest of a lookup.
uint32_t hashOf(QByteArrayView name)
{
    static const quint64 seed = quint64(QHashSeed::globalSeed());
    constexpr quint64 factor = 0x9e3779b97f4a7c15;
    const char *p = name.data();
    const size_t size = size_t(name.size());
    quint64 h = seed ^ size;
    const auto mix = [&h](const char *from) {
        quint64 word;
        std::memcpy(&word, from, sizeof word);
        h = (h ^ word) * factor;
        h ^= h >> 29;
    };
    if (size >= 8) {
        for (size_t k = 0; k + 8 < size; k += 8) {
            mix(p + k);
        }
        // The last eight bytes, which may reach into the word before.
        mix(p + size - 8);
    } else {
        char word[8] = {};
        for (size_t k = 0; k < size; ++k) {
            word[k] = p[k];
        }
        mix(word);
    }
    return uint32_t(h >> 32);
}

} // namespace

void EntryNumbers::add(QByteArrayView name, quint64 number)
{
    m_entries.push_back({ number, m_names.size(), uint32_t(name.size()), hashOf(name) });
    m_names.insert(m_names.end(), name.begin(), name.end());
    m_slots.clear();
}

std::optional<quint64> EntryNumbers::find(QByteArrayView name) const
{
    if (m_entries.empty()) {
        return std::nullopt;
    }
    // At most half full, so that a probe ends soon.
    if (m_slots.empty()) {
        m_slots.resize(std::bit_ceil(2 * m_entries.size()));
        const size_t mask = m_slots.size() - 1;
        for (size_t k = 0; k < m_entries.size(); ++k) {
            size_t i = m_entries[k].hash & mask;
            while (m_slots[i].entry != 0) {
                i = (i + 1) & mask;
            }
            m_slots[i] = { m_entries[k].hash, uint32_t(k + 1) };
        }
    }
    const uint32_t hash = hashOf(name);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i].entry != 0; i = (i + 1) & mask) {
        const Entry &entry = m_entries[m_slots[i].entry - 1];
        if (m_slots[i].hash == hash && entry.size == uint32_t(name.size())
            && std::memcmp(m_names.data() + entry.offset, name.data(), entry.size) == 0) {
            return entry.number;
        }
    }
    return std::nullopt;
}

void EntryNumbers::clear()
{
    m_names.clear();
    m_entries.clear();
    m_slots.clear();
}

} // namespace tarvolin
