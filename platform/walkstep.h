#pragma once

#include "failure.h"
#include "systemhandle.h"
#include "walktree.h"

#include <QByteArray>

#include <optional>
#include <utility>

namespace tarvolin {

// What the walk of a tree asks of the system; its order and its visits are its own.

// The store a walk stays on: its device (a volume's serial number) and, where the system tells
// it, the mount it is reached through.
struct WalkStore
{
    quint64 device = 0;
    std::optional<quint64> mount;

    bool operator==(const WalkStore &other) const = default;
};

// The tree's root, opened as the walk holds its folders, and the store it lies on.
Result<std::pair<SystemHandle, WalkStore>> openWalkRoot(const QByteArray &root);

// The subfolder name of the folder open at parent, opened from it without following a link;
// one on another store, or that became a mount, is refused.
Result<SystemHandle> openWalkChild(
    SystemHandle::Value parent, const QByteArray &name, const WalkStore &store);

// Puts each entry of the folder open at handle into folder's lists (files, folders, unentered,
// others), in the system's order.
Status readWalkedEntries(SystemHandle::Value handle, const WalkStore &store, WalkedFolder &folder);

} // namespace tarvolin
