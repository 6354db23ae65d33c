#pragma once

#include "drives.h"

#include <map>

namespace tarvolin {

// Volume labels (native bytes) by device number "major:minor", the form of mountinfo's third
// field.
using VolumeLabels = std::map<QByteArray, QByteArray>;

// Picks the drives out of a text in the form of /proc/self/mountinfo: the root file system,
// the volume holding homeFolder where that is another, and what is mounted under /media,
// /run/media and /mnt. Pseudo file systems are left out. Sorted by root, so "/" comes first.
std::vector<Drive> drivesFromMountInfo(
    QByteArrayView mountInfo, QByteArrayView homeFolder, const VolumeLabels &labels);

} // namespace tarvolin
