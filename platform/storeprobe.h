#pragma once

#include "failure.h"
#include "filesystem.h"
#include "nameindex.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace tarvolin {

// How the store a folder lives on treats names, found out by looking only: nothing on the disk
// is created, changed or renamed.
struct StoreTraits
{
    // Whether two spellings that differ only in letter case name the same entry. Unknown where no
    // entry has a letter to try another spelling of: then no name can differ in case anyway.
    std::optional<bool> ignoresCase;
    // Whether entries of the folder can be renamed at all.
    bool writable = true;
    // The longest name the store takes, counted in bytes or, where the store keeps names as
    // UTF-16 (FAT, exFAT), in UTF-16 code units; none where it sets no limit.
    std::optional<qsizetype> nameMax;
    bool countsUtf16 = false;
};

// Probes folder. entries holds every entry of it ("." and ".." left out); the case is tried on
// the first names that have a letter.
Result<StoreTraits> probeStore(
    const QByteArray &folder, const NameIndex &entries, const std::vector<QByteArray> &names);
// The same through the open folder, never by its path.
Result<StoreTraits> probeStore(
    const Folder &folder, const NameIndex &entries, const std::vector<QByteArray> &names);

// The length of name as the store counts it.
qsizetype storedLength(QByteArrayView name, const StoreTraits &store);

} // namespace tarvolin
