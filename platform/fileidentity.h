#pragma once

#include <QtGlobal>

namespace tarvolin {

// Which file an entry is, as the store numbers it: a file renamed keeps its number, another file
// that takes the name since has another.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const FileIdentity &other) const = default;
};

} // namespace tarvolin
