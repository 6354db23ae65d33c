/*
 * Compares path and roots with a trailing separator on both, so "/mnt/a" holds itself but not
 * "/mnt/ab"; of nested roots the longest wins.
 */
#include "drives.h"

#include "nativename.h"

namespace tarvolin {

std::optional<Drive> driveHolding(const std::vector<Drive> &drives, QByteArrayView path)
{
    const QByteArray folder = withTrailingSeparator(path.toByteArray());
    std::optional<Drive> best;
    for (const Drive &drive : drives) {
        if (folder.startsWith(withTrailingSeparator(drive.root))
            && (!best || drive.root.size() > best->root.size())) {
            best = drive;
        }
    }
    return best;
}

} // namespace tarvolin
