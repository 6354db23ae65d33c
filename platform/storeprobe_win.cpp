/*
 * Learns what a folder's store can do from attribute and volume queries alone. The folder itself
 * must answer first, or the probe ends with that failure. Then other spellings of its listed names
 * are looked up, and the volume supplies the name limit and the read-only flag.
 */
#include "storeprobe.h"

#include "casemapping.h"
#include "nativename.h"
#include "win.h"

namespace tarvolin {
namespace {

// Whether another spelling of one listed name finds an entry although the folder has no entry of
// that spelling.
std::optional<bool> probeCase(
    const QByteArray &folder, const NameIndex &entries, const std::vector<QByteArray> &names)
{
    int tries = 0;
    for (const QByteArray &name : names) {
        // For "a.txt" this looks up "A.TXT"; "README" already is its upper case, so "readme" is
        // tried instead. A spelling that is itself listed is skipped, since finding it would prove
        // nothing.
        for (const QByteArray &spelling : { upperCaseName(name), lowerCaseName(name) }) {
            if (spelling == name || entries.contains(spelling)) {
                continue;
            }
            if (::GetFileAttributesW(win::storePath(folder + spelling).c_str())
                != INVALID_FILE_ATTRIBUTES) {
                return true;
            }
            if (const DWORD error = ::GetLastError();
                error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
                return false;
            }
            // Other errors say nothing about case, so the next name gets its turn; the third such
            // error leaves the answer unknown.
            if (++tries == 3) {
                return std::nullopt;
            }
            break;
        }
    }
    return std::nullopt;
}

} // namespace

Result<StoreTraits> probeStore(
    const QByteArray &folder, const NameIndex &entries, const std::vector<QByteArray> &names)
{
    const std::wstring path = win::storePath(withTrailingSeparator(folder));
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return win::lastFailure();
    }
    wchar_t volume[MAX_PATH + 8] = {};
    DWORD nameMax = 0;
    DWORD flags = 0;
    StoreTraits store;
    store.ignoresCase = probeCase(withTrailingSeparator(folder), entries, names);
    // Every Windows store counts names in UTF-16 units.
    store.countsUtf16 = true;
    // If either call fails, writable stays true and nameMax stays unset.
    if (::GetVolumePathNameW(path.c_str(), volume, MAX_PATH + 8)
        && ::GetVolumeInformationW(volume, nullptr, 0, nullptr, &nameMax, &flags, nullptr, 0)) {
        store.writable = !(flags & FILE_READ_ONLY_VOLUME);
        if (nameMax > 0) {
            store.nameMax = qsizetype(nameMax);
        }
    }
    return store;
}

// Windows looks by paths.
Result<StoreTraits> probeStore(
    const Folder &folder, const NameIndex &entries, const std::vector<QByteArray> &names)
{
    Result<StoreTraits> looked = probeStore(folder.path(), entries, names);
    if (!looked) {
        return looked;
    }
    // A learnt ignoresCase replaces the probed one only where it is known; writable and nameMax
    // stay as probed.
    return looked->withLearnt(folder.store());
}

} // namespace tarvolin
