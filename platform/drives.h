#pragma once

#include "failure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace tarvolin {

// A volume the user can choose in the drive list.
struct Drive
{
    QByteArray root; // its mount point or drive letter ("C:\\"), native bytes, ending with the
                     // separator
    QString text; // what a person recognises it by: the mount point, and its label if it has one

    friend bool operator==(const Drive &, const Drive &) = default;
};

// The drives of this system as they are now.
Result<std::vector<Drive>> readDrives();

// The drive whose root is the longest prefix of path; none when no root is.
std::optional<Drive> driveHolding(const std::vector<Drive> &drives, QByteArrayView path);

} // namespace tarvolin
