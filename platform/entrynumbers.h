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
// A name is kept as its hash of 64 bits alone, not its bytes: every name a run asks for was read
// with the folder, and another name that falls on a kept one's hash, mixed from the process's own
// seed, is a chance of one in 2^64; it would only leave that file's undo to tell it from another.
// Two names read with the same hash find no number.
class EntryNumbers
{
public:
    void add(QByteArrayView name, quint64 number);
    std::optional<quint64> find(QByteArrayView name) const;
    void clear();

private:
    struct Entry
    {
        quint64 hash;
        quint64 number;
    };

    std::vector<Entry> m_entries;
    // Open addressing with linear probing, made at the first find once every entry is in: a slot
    // holds where its entry lies plus one, 0 where it is free. Four bytes, so that the table of a
    // large folder stays in the processor's cache between the renames.
    mutable std::vector<uint32_t> m_slots;
};

} // namespace tarvolin
