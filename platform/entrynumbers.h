#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvolin {

// The numbers a folder's entries have on its store, by name, as one reading of the folder gives
// them. A run asks for each file it renames, so the entries sit one after the other in one buffer
// instead of an allocation each: reading a folder of any size costs little beside its renames.
class EntryNumbers
{
public:
    void add(QByteArrayView name, quint64 number);
    std::optional<quint64> find(QByteArrayView name) const;
    void clear();

private:
    // Before each name in m_records, its number, its hash and its size.
    struct Head
    {
        quint64 number;
        uint32_t hash;
        uint32_t size;
    };
    // Open addressing with linear probing; a slot holds a name's hash and where its entry begins
    // plus one, 0 where it is free. Eight bytes, so that the table of a large folder stays in the
    // processor's cache between the renames.
    struct Slot
    {
        uint32_t hash = 0;
        uint32_t entry = 0;
    };

    std::vector<char> m_records;
    size_t m_count = 0;
    // Made at the first find, once every entry is in.
    mutable std::vector<Slot> m_slots;
};

} // namespace tarvolin
