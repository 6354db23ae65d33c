#include "walktree.h"

#include "listing.h"
#include "nativename.h"
#include "walkstep.h"

#include <utility>

namespace tarvolin {
namespace {

class Walk
{
public:
    Walk(const WalkStore &store, const FolderVisitor &visit, const FolderVisitor &leave)
        : m_store(store)
        , m_visit(visit)
        , m_leave(leave)
    { }

    // Reads the folder open at handle, whose path below the root m_path holds, shows it to visit,
    // goes into its subfolders and shows it to leave. Returns false where visit or leave ended the
    // walk. The folder's own copy of its path is given up while its subfolders are walked, so that
    // a deep tree holds one path, not one for each folder on the way down.
    bool enter(SystemHandle::Value handle)
    {
        WalkedFolder folder;
        folder.path = m_path;
        if (const Status read = readFolder(handle, folder); !read) {
            folder = failed(m_path, read.failure());
        }
        folder.handle = handle;
        if (!m_visit(folder)) {
            return false;
        }
        folder.path = QByteArray();
        const qsizetype depth = m_path.size();
        for (const QByteArray &name : folder.folders) {
            m_path.append(name).append(separator);
            const bool goOn = enterChild(handle, name);
            m_path.truncate(depth);
            if (!goOn) {
                return false;
            }
        }
        folder.path = m_path;
        return !m_leave || m_leave(folder);
    }

private:
    // Goes into the subfolder name of the folder open at handle, whose path m_path holds now.
    bool enterChild(SystemHandle::Value handle, const QByteArray &name)
    {
        const Result<SystemHandle> child = openWalkChild(handle, name, m_store);
        if (!child) {
            const WalkedFolder unread = failed(m_path, child.failure());
            return m_visit(unread) && (!m_leave || m_leave(unread));
        }
        return enter(child->get());
    }

    static WalkedFolder failed(QByteArray path, Failure failure)
    {
        WalkedFolder folder;
        folder.path = std::move(path);
        folder.failure = failure;
        return folder;
    }

    Status readFolder(SystemHandle::Value handle, WalkedFolder &folder) const
    {
        if (const Status read = readWalkedEntries(handle, m_store, folder); !read) {
            return read;
        }
        sortNames(folder.files);
        sortNames(folder.folders);
        return {};
    }

    WalkStore m_store;
    // The path of the folder the walk is in, relative to the root.
    QByteArray m_path;
    const FolderVisitor &m_visit;
    const FolderVisitor &m_leave;
};

} // namespace

Status walkTree(const QByteArray &root, const FolderVisitor &visit, const FolderVisitor &leave)
{
    const Result<std::pair<SystemHandle, WalkStore>> opened = openWalkRoot(root);
    if (!opened) {
        return opened.failure();
    }
    Walk walk(opened->second, visit, leave);
    walk.enter(opened->first.get());
    return {};
}

} // namespace tarvolin
