#include "drives_linux.h"

#include "nativename.h"
#include "posix.h"

#include <QList>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace tarvolin {
namespace {

using posix::MountEntry;

// Kernel file systems that hold no files of the user's, wherever they are mounted.
constexpr std::array pseudoTypes {
    "autofs",
    "binfmt_misc",
    "bpf",
    "cgroup",
    "cgroup2",
    "configfs",
    "debugfs",
    "devpts",
    "devtmpfs",
    "efivarfs",
    "fusectl",
    "hugetlbfs",
    "mqueue",
    "nsfs",
    "proc",
    "pstore",
    "rpc_pipefs",
    "securityfs",
    "selinuxfs",
    "sysfs",
    "tracefs",
};

bool isPseudo(const QByteArray &type)
{
    return std::find(pseudoTypes.begin(), pseudoTypes.end(), type) != pseudoTypes.end();
}

bool holds(const QByteArray &mountPoint, QByteArrayView path)
{
    return withTrailingSeparator(path.toByteArray()).startsWith(withTrailingSeparator(mountPoint));
}

// Where removable and external media are mounted, by hand or by the desktop.
bool isMediaMountPoint(const QByteArray &mountPoint)
{
    return holds("/media", mountPoint) || holds("/run/media", mountPoint)
        || holds("/mnt", mountPoint);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// udev writes bytes of a label that cannot stand in a link name, a blank among them, as "\x20".
QByteArray unescapeHex(QByteArrayView name)
{
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x'
            && hexValue(name[i + 2]) >= 0 && hexValue(name[i + 3]) >= 0) {
            out.append(char(hexValue(name[i + 2]) << 4 | hexValue(name[i + 3])));
            i += 3;
        } else {
            out.append(name[i]);
        }
    }
    return out;
}

Drive makeDrive(const MountEntry &entry, const VolumeLabels &labels)
{
    Drive drive { withTrailingSeparator(entry.mountPoint), displayPath(entry.mountPoint) };
    if (const auto label = labels.find(entry.device); label != labels.end()) {
        drive.text += QStringLiteral(" [") + displayName(label->second) + u']';
    }
    return drive;
}

// Labels as udev links them; a system without udev has none, which only leaves the texts
// shorter.
VolumeLabels readLabels()
{
    VolumeLabels labels;
    const Result<posix::Directory> dir = posix::openDirectory("/dev/disk/by-label");
    if (!dir) {
        return labels;
    }
    DIR *stream = dir->get();
    // A label that cannot be read only leaves a text shorter.
    (void)posix::forEachEntry(stream, [&](const dirent &entry) {
        struct stat st;
        if (entry.d_name[0] == '.' || ::fstatat(::dirfd(stream), entry.d_name, &st, 0) != 0
            || !S_ISBLK(st.st_mode)) {
            return;
        }
        const QByteArray device
            = QByteArray::number(major(st.st_rdev)) + ':' + QByteArray::number(minor(st.st_rdev));
        labels[device] = unescapeHex(entry.d_name);
    });
    return labels;
}

// The home folder with links resolved, since mount points are real paths.
QByteArray homeFolder()
{
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const passwd *user = ::getpwuid(::getuid())) {
            home = user->pw_dir;
        }
    }
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(home.constData(), nullptr), &std::free);
    return real ? QByteArray(real.get()) : home;
}

std::vector<Drive> drivesOf(
    const std::vector<MountEntry> &entries, QByteArrayView homeFolder, const VolumeLabels &labels)
{
    // Later lines lie on top of earlier ones at the same place.
    std::map<QByteArray, Drive> byRoot;
    const auto pick = [&](const MountEntry &entry) {
        Drive drive = makeDrive(entry, labels);
        QByteArray root = drive.root;
        byRoot.insert_or_assign(std::move(root), std::move(drive));
    };

    // The root is there even where mountinfo does not show it, inside a chroot say.
    const QByteArray rootPath(1, separator);
    byRoot.emplace(rootPath, Drive { rootPath, displayPath(rootPath) });
    const MountEntry *home = nullptr;
    for (const MountEntry &entry : entries) {
        if (entry.mountPoint == rootPath
            || (isMediaMountPoint(entry.mountPoint) && !isPseudo(entry.type))) {
            pick(entry);
        }
        if (!homeFolder.isEmpty() && holds(entry.mountPoint, homeFolder)
            && (!home || entry.mountPoint.size() >= home->mountPoint.size())) {
            home = &entry;
        }
    }
    if (home && !isPseudo(home->type)) {
        pick(*home);
    }

    std::vector<Drive> drives;
    drives.reserve(byRoot.size());
    for (auto &[root, drive] : byRoot) {
        drives.push_back(std::move(drive));
    }
    return drives;
}

} // namespace

std::vector<Drive> drivesFromMountInfo(
    QByteArrayView mountInfo, QByteArrayView homeFolder, const VolumeLabels &labels)
{
    return drivesOf(posix::parseMountInfo(mountInfo), homeFolder, labels);
}

Result<std::vector<Drive>> readDrives()
{
    const Result<std::vector<MountEntry>> mountInfo = posix::readMountInfo();
    if (!mountInfo.ok()) {
        return mountInfo.failure();
    }
    return drivesOf(*mountInfo, homeFolder(), readLabels());
}

} // namespace tarvolin
