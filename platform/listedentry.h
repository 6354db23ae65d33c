#pragma once

#include "failure.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace tarvolin {

// One entry of a folder as its listing reads it from the system.
struct ListedEntry
{
    QByteArrayView name;
    // A dot name, or one the system marks hidden.
    bool hidden = false;
    // A folder, or a link to one; looked at only for entries that are not hidden (false there).
    bool folder = false;
};

// Calls take for every entry of folder but "." and "..", in the system's order. forTheRun: the
// listing of the files a run renames next, which keeps their numbers for it where the system can.
Status readListedEntries(
    const QByteArray &folder, bool forTheRun, const std::function<void(const ListedEntry &)> &take);

} // namespace tarvolin
