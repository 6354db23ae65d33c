#include "walktree.h"

#include "listing.h"
#include "nativename.h"
#include "posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tarvolin {
namespace {

class Walk
{
public:
    Walk(const posix::MountIdentity &root, const FolderVisitor &visit, const FolderVisitor &leave)
        : m_root(root)
        , m_visit(visit)
        , m_leave(leave)
    { }

    // Reads the folder fd is open on, whose path below the root m_path holds, shows it to visit,
    // goes into its subfolders and shows it to leave. Returns false where visit or leave ended the
    // walk. The folder's own copy of its path is given up while its subfolders are walked, so that
    // a deep tree holds one path, not one for each folder on the way down.
    bool enter(int fd)
    {
        WalkedFolder folder;
        folder.path = m_path;
        if (const Status read = readFolder(fd, folder); !read) {
            folder = failed(m_path, read.failure());
        }
        folder.handle = fd;
        if (!m_visit(folder)) {
            return false;
        }
        folder.path = QByteArray();
        const qsizetype depth = m_path.size();
        for (const QByteArray &name : folder.folders) {
            m_path.append(name).append(separator);
            const bool goOn = enterChild(fd, name);
            m_path.truncate(depth);
            if (!goOn) {
                return false;
            }
        }
        folder.path = m_path;
        return !m_leave || m_leave(folder);
    }

private:
    // Goes into the subfolder name of the folder fd is open on, whose path m_path holds now.
    bool enterChild(int fd, const QByteArray &name)
    {
        // Opened from this folder without following a link: a folder swapped for a link since it
        // was read is not entered, and neither is one that became a mount.
        posix::Descriptor child(::openat(
            fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        std::optional<Failure> refused;
        if (!child.valid()) {
            refused = failureFromErrno(errno);
        } else if (posix::mountIdentityOf(child.get(), "") != m_root) {
            refused = failureFromErrno(EXDEV);
        }
        if (refused) {
            const WalkedFolder unread = failed(m_path, *refused);
            return m_visit(unread) && (!m_leave || m_leave(unread));
        }
        return enter(child.get());
    }

    static WalkedFolder failed(QByteArray path, Failure failure)
    {
        WalkedFolder folder;
        folder.path = std::move(path);
        folder.failure = failure;
        return folder;
    }

    Status readFolder(int fd, WalkedFolder &folder) const
    {
        const Result<posix::Directory> dir = posix::openDirectoryAt(fd);
        if (!dir) {
            return dir.failure();
        }
        const Status read = posix::forEachEntry(dir->get(), [&](const dirent &entry) {
            QByteArray name(entry.d_name, qsizetype(std::strlen(entry.d_name)));
            switch (kindOf(fd, entry)) {
            case Kind::File:
                (name.startsWith('.') ? folder.others : folder.files).push_back(std::move(name));
                break;
            case Kind::Folder:
                (name.startsWith('.') ? folder.unentered : folder.folders)
                    .push_back(std::move(name));
                break;
            case Kind::Unentered:
                folder.unentered.push_back(std::move(name));
                break;
            }
        });
        if (!read) {
            return read;
        }
        sortNames(folder.files);
        sortNames(folder.folders);
        return {};
    }

    enum class Kind { File, Folder, Unentered };

    Kind kindOf(int fd, const dirent &entry) const
    {
        if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK && entry.d_type != DT_DIR) {
            return Kind::File;
        }
        if (entry.d_type != DT_DIR) {
            struct stat st;
            if (::fstatat(fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                return Kind::File;
            }
            if (S_ISLNK(st.st_mode)) {
                // A link counts as what it leads to, as the lists show it; a dangling one as a
                // file.
                struct stat target;
                return ::fstatat(fd, entry.d_name, &target, 0) == 0 && S_ISDIR(target.st_mode)
                    ? Kind::Unentered
                    : Kind::File;
            }
            if (!S_ISDIR(st.st_mode)) {
                return Kind::File;
            }
        }
        // A mount point shows the root of what is mounted there: another file system, or
        // another mount of this one.
        return posix::mountIdentityOf(fd, entry.d_name) == m_root ? Kind::Folder : Kind::Unentered;
    }

    posix::MountIdentity m_root;
    // The path of the folder the walk is in, relative to the root.
    QByteArray m_path;
    const FolderVisitor &m_visit;
    const FolderVisitor &m_leave;
};

} // namespace

Status walkTree(const QByteArray &root, const FolderVisitor &visit, const FolderVisitor &leave)
{
    posix::allowManyDescriptors();
    posix::Descriptor fd(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return failureFromErrno(errno);
    }
    const std::optional<posix::MountIdentity> mount = posix::mountIdentityOf(fd.get(), "");
    if (!mount) {
        return failureFromErrno(errno);
    }
    Walk walk(*mount, visit, leave);
    walk.enter(fd.get());
    return {};
}

} // namespace tarvolin
