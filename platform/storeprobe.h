#pragma once

#include "failure.h"
#include "filesystem.h"
#include "nameindex.h"
#include "storetraits.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace tarvolin {

// Probes folder by looking only: nothing on the disk is created, changed or renamed. entries
// holds every entry of it ("." and ".." left out); the case is tried on the first names that
// have a letter.
Result<StoreTraits> probeStore(
    const QByteArray &folder, const NameIndex &entries, const std::vector<QByteArray> &names);
// The same through the open folder, never by its path, with what its renames learnt
// (Folder::store) laid over it.
Result<StoreTraits> probeStore(
    const Folder &folder, const NameIndex &entries, const std::vector<QByteArray> &names);

// The length of name as the store counts it.
qsizetype storedLength(QByteArrayView name, const StoreTraits &store);

} // namespace tarvolin
