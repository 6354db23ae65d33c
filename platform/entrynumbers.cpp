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
uint32_t hashOf(QByteArrayView name)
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
    return uint32_t(h >> 32);
}

// Whether the size bytes at a and b are the same, eight at a time where there are eight.
bool sameBytes(const char *a, const char *b, size_t size)
{
    if (size < 8) {
        return std::memcmp(a, b, size) == 0;
    }
    for (size_t k = 0; k + 8 < size; k += 8) {
        if (wordAt(a + k) != wordAt(b + k)) {
            return false;
        }
    }
    return wordAt(a + size - 8) == wordAt(b + size - 8);
}

} // namespace

void EntryNumbers::add(QByteArrayView name, quint64 number)
{
    // Beyond what a slot can point to, a name is left out: its file's row then carries no
    // number, as on a store that keeps none.
    if (m_records.size() + sizeof(Head) + size_t(name.size()) >= UINT32_MAX) {
        return;
    }
    const Head head { number, hashOf(name), uint32_t(name.size()) };
    const auto *bytes = reinterpret_cast<const char *>(&head);
    m_records.insert(m_records.end(), bytes, bytes + sizeof head);
    m_records.insert(m_records.end(), name.begin(), name.end());
    ++m_count;
    m_slots.clear();
}

std::optional<quint64> EntryNumbers::find(QByteArrayView name) const
{
    // A slot reaches four gibibytes of entries; past that the numbers are not known here.
    if (m_count == 0 || m_records.size() >= UINT32_MAX) {
        return std::nullopt;
    }
    // At most two thirds full, so that a probe ends soon, mostly within the slot's cache line.
    if (m_slots.empty()) {
        m_slots.resize(std::bit_ceil(m_count + m_count / 2 + 1));
        const size_t mask = m_slots.size() - 1;
        for (size_t at = 0; at < m_records.size();) {
            Head head;
            std::memcpy(&head, m_records.data() + at, sizeof head);
            size_t i = head.hash & mask;
            while (m_slots[i].entry != 0) {
                i = (i + 1) & mask;
            }
            m_slots[i] = { head.hash, uint32_t(at + 1) };
            at += sizeof head + head.size;
        }
    }
    const uint32_t hash = hashOf(name);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i].entry != 0; i = (i + 1) & mask) {
        if (m_slots[i].hash != hash) {
            continue;
        }
        const char *entry = m_records.data() + m_slots[i].entry - 1;
        Head head;
        std::memcpy(&head, entry, sizeof head);
        if (head.size == uint32_t(name.size())
            && sameBytes(entry + sizeof head, name.data(), head.size)) {
            return head.number;
        }
    }
    return std::nullopt;
}

void EntryNumbers::clear()
{
    m_records.clear();
    m_count = 0;
    m_slots.clear();
}

} // namespace tarvolin
