#pragma once

#include <QtGlobal>

#include <optional>

namespace tarvolin {

// What the store a folder lives on can do, in one record. A look at the folder (probeStore)
// fills in what looking tells; the renames (Folder) learn by trying what a look cannot tell, and
// keep it for their later renames and for every later look through the same folder. Unknown
// until one of them finds out.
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

    // Learnt by trying. Whether a rename that never replaces is one request to the store
    // (RENAME_NOREPLACE on Linux; every rename on Windows).
    std::optional<bool> renamesNoReplace;
    // Where the store refuses that request: whether the kernel still refuses a taken name itself
    // before it hands the flag on, so that the request is a look at the name afresh.
    bool kernelChecksNoReplace = false;
    // Whether a hard link can give a file its new name.
    std::optional<bool> links;
    // Whether an empty file can be made to reserve a name for the rename over it.
    std::optional<bool> placeholders;

    // This record, as a look found it, with what the renames learnt laid over it: a store's
    // answer to a rename holds over what a look at the folder found.
    StoreTraits withLearnt(const StoreTraits &learnt) const;
};

} // namespace tarvolin
