#pragma once

#include "failure.h"
#include "systemhandle.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

namespace tarvolin {

// One folder of a tree as the walk meets it.
struct WalkedFolder
{
    // Relative to the tree's root: empty for the root, else ending with the separator.
    QByteArray path;
    // Entries that are not folders and not hidden, sorted by sortNames.
    std::vector<QByteArray> files;
    // Subfolders the walk enters after this folder, in this order (sortNames).
    std::vector<QByteArray> folders;
    // Folders the walk leaves alone: hidden ones, symbolic links to folders, and folders on
    // another file system or another mount of the same one.
    std::vector<QByteArray> unentered;
    // Every other entry: hidden files, in no order.
    std::vector<QByteArray> others;
    // The folder could not be read; its lists are empty.
    std::optional<Failure> failure;
    // The folder as the walk opened it, from its parent's, never by a path that could have come
    // to lead elsewhere since: open while visit and leave see it, so that whatever they do in the
    // folder goes through it (Folder::open). None where it could not be opened.
    SystemHandle::Value handle = SystemHandle::none;
};

// Walks the tree below root depth first, each folder before its subfolders, and calls visit for
// every folder it enters; leave, where given, for the same folder once its subfolders are walked,
// so that a folder's entries can be renamed after everything inside them. Each folder is opened
// from the one it lies in, and only where it is still a folder there and not a link: a folder
// swapped for a link after its parent was read is visited with its failure. The walk stays on
// root's mount, never enters another file system or another mount of the same one, and never
// follows a symbolic link to a folder; it changes nothing on the disk. visit and leave return
// false to end the walk. Fails only where root itself cannot be read.
using FolderVisitor = std::function<bool(const WalkedFolder &)>;
Status walkTree(
    const QByteArray &root, const FolderVisitor &visit, const FolderVisitor &leave = nullptr);

} // namespace tarvolin
