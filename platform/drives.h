#pragma once

#include "failure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tarvolin {

// A volume the user can choose in the drive list.
struct Drive
{
    QByteArray root; // its mount point, native bytes, ending with the separator
    QString text; // what a person recognises it by: the mount point, and its label if it has one

    friend bool operator==(const Drive &, const Drive &) = default;
};

// Volume labels (native bytes) by device number "major:minor", the form of mountinfo's third
// field.
using VolumeLabels = std::map<QByteArray, QByteArray>;

// Picks the drives out of a text in the form of /proc/self/mountinfo: the root file system,
// the volume holding homeFolder where that is another, and what is mounted under /media,
// /run/media and /mnt. Pseudo file systems are left out. Sorted by root, so "/" comes first.
std::vector<Drive> drivesFromMountInfo(
    QByteArrayView mountInfo, QByteArrayView homeFolder, const VolumeLabels &labels);

// The drives of this system as they are mounted now, labelled from /dev/disk/by-label.
Result<std::vector<Drive>> readDrives();

// The drive whose root is the longest prefix of path; none when no root is.
std::optional<Drive> driveHolding(const std::vector<Drive> &drives, QByteArrayView path);

} // namespace tarvolin
