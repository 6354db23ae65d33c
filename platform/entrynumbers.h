#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvolin {

// The numbers a folder's entries have on its store, by name, as one reading of the folder gives
// them. A run asks for each file it renames, so the names sit one after the other in one buffer
// instead of an allocation each: reading a folder of any size costs little beside its renames.
class EntryNumbers
{
public:
    void add(QByteArrayView name, quint64 number);
    std::optional<quint64> find(QByteArrayView name) const;
    void clear();

private:
    struct Entry
    {
        quint64 number;
        size_t offset; // in m_names
        uint32_t size;
        uint32_t hash;
    };
    // Open addressing with linear probing; a slot holds the name's hash and the entry's index
    // plus one, 0 where it is free.
    struct Slot
    {
        uint32_t hash = 0;
        uint32_t entry = 0;
    };

    std::vector<char> m_names;
    std::vector<Entry> m_entries;
    // Made at the first find, once every entry is in.
    mutable std::vector<Slot> m_slots;
};

} // namespace tarvolin
