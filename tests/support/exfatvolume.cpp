#include "exfatvolume.h"

#include "mounttools.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tarvolin::test {
namespace {

constexpr int commandBoundMs = 20'000;
constexpr int daemonExitBoundMs = 5'000;
// Room for the benchmark's folders of 8,000 files; the image file is sparse.
constexpr qint64 imageBytes = 64 * 1024 * 1024;

std::unique_ptr<ExfatVolume> &spareVolume()
{
    static std::unique_ptr<ExfatVolume> spare;
    return spare;
}

QString findUnavailableReason()
{
    if (::geteuid() != 0) {
        return QStringLiteral("a loop device needs root");
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return QStringLiteral("/dev/fuse: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) {
        return QStringLiteral("/dev/loop-control: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (findTool(QStringLiteral("mount.exfat-fuse")).isEmpty()) {
        return QStringLiteral("no mount.exfat-fuse (Debian package exfat-fuse)");
    }
    if (findTool(QStringLiteral("mkfs.exfat")).isEmpty()
        || findTool(QStringLiteral("fsck.exfat")).isEmpty()) {
        return QStringLiteral("no mkfs.exfat or fsck.exfat (Debian package exfatprogs)");
    }
    if (findTool(QStringLiteral("losetup")).isEmpty()) {
        return QStringLiteral("no losetup (Debian package mount)");
    }
    auto trial = std::make_unique<ExfatVolume>();
    if (mountRefused(trial->failure())) {
        return trial->failure();
    }
    // Any other failure of the trial is left to the tests, which then fail and say why.
    if (trial->mounted()) {
        spareVolume() = std::move(trial);
    }
    return {};
}

// Waits until the process pid has ended, killing it once the bound is over.
void awaitEnd(pid_t pid)
{
    if (!awaitProcessEnd(pid, daemonExitBoundMs)) {
        ::kill(pid, SIGKILL);
    }
}

} // namespace

ExfatVolume::ExfatVolume()
{
    m_failure = mount();
    m_mounted = m_failure.isEmpty();
}

ExfatVolume::~ExfatVolume()
{
    unmount();
    detachLoop();
}

QString ExfatVolume::unavailableReason()
{
    static const QString reason = findUnavailableReason();
    return reason;
}

std::unique_ptr<ExfatVolume> ExfatVolume::take()
{
    if (std::unique_ptr<ExfatVolume> spare = std::move(spareVolume())) {
        return spare;
    }
    return std::make_unique<ExfatVolume>();
}

pid_t ExfatVolume::daemonPid() const
{
    if (m_loop.isEmpty()) {
        return 0;
    }
    // mount.exfat-fuse goes into the background, so it is found by its command line: the
    // program, this volume's loop device and its mount point.
    const QByteArray loop = QFile::encodeName(m_loop);
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &process : processes) {
        bool isNumber = false;
        const pid_t pid = process.toInt(&isNumber);
        if (!isNumber) {
            continue;
        }
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> arguments = cmdline.readAll().split('\0');
        if (arguments.size() >= 3 && arguments[0].endsWith("mount.exfat-fuse")
            && arguments.contains(loop) && arguments.contains(m_mountPoint)) {
            return pid;
        }
    }
    return 0;
}

QString ExfatVolume::endDaemon()
{
    const pid_t pid = daemonPid();
    if (pid == 0) {
        return QStringLiteral("the exFAT daemon is not running");
    }
    ::kill(pid, SIGKILL);
    // The kernel cuts the connection once the process has gone, not when the signal is sent.
    return awaitProcessEnd(pid, daemonExitBoundMs)
        ? QString()
        : QStringLiteral("the exFAT daemon did not end after SIGKILL");
}

QString ExfatVolume::mount()
{
    if (!m_dir.isValid()) {
        return QStringLiteral("cannot create a temporary folder: ") + m_dir.errorString();
    }
    QString failure;
    m_mountPoint = makeMountPoint(m_dir.path(), failure);
    if (m_mountPoint.isEmpty()) {
        return failure;
    }
    m_image = m_dir.filePath(QStringLiteral("exfat.img"));
    QFile image(m_image);
    if (!image.open(QIODevice::WriteOnly) || !image.resize(imageBytes)) {
        return QStringLiteral("cannot create the image: ") + image.errorString();
    }
    image.close();
    const CommandOutcome made
        = runCommand(findTool(QStringLiteral("mkfs.exfat")), { m_image }, commandBoundMs);
    if (!made.succeeded) {
        return QStringLiteral("mkfs.exfat failed: ") + made.output;
    }
    // exfat-fuse mounts as root only a block device; losetup picks a free one for itself, so
    // that tests running side by side do not meet.
    const CommandOutcome attached = runCommand(findTool(QStringLiteral("losetup")),
        { QStringLiteral("--find"), QStringLiteral("--show"), m_image }, commandBoundMs);
    if (!attached.succeeded) {
        return QStringLiteral("losetup failed: ") + attached.output;
    }
    m_loop = attached.output;
    return mountAgain();
}

QString ExfatVolume::mountAgain()
{
    const CommandOutcome mounted = runCommand(findTool(QStringLiteral("mount.exfat-fuse")),
        { m_loop, QFile::decodeName(m_mountPoint) }, commandBoundMs);
    m_mounted = mounted.succeeded && listedInMountTable(m_mountPoint);
    return m_mounted ? QString() : QStringLiteral("mount.exfat-fuse failed: ") + mounted.output;
}

QString ExfatVolume::unmount()
{
    if (m_mountPoint.isEmpty() || !listedInMountTable(m_mountPoint)) {
        return {};
    }
    m_mounted = false;
    const pid_t pid = daemonPid();
    const QString mountPoint = QFile::decodeName(m_mountPoint);
    // As root the volume is a fuseblk mount: umount(8) asks the daemon to write everything out
    // and end. A lazy unmount is the last resort for a volume still busy.
    QString failures;
    for (const QStringList &arguments :
        { QStringList { mountPoint }, QStringList { QStringLiteral("-l"), mountPoint } }) {
        const CommandOutcome outcome
            = runCommand(findTool(QStringLiteral("umount")), arguments, commandBoundMs);
        if (outcome.succeeded || !listedInMountTable(m_mountPoint)) {
            break;
        }
        failures += outcome.output + u'\n';
    }
    if (pid != 0) {
        // The daemon must have closed the loop device before fsck reads it.
        awaitEnd(pid);
    }
    if (listedInMountTable(m_mountPoint)) {
        // Removing the folder now would reach into the volume.
        m_dir.setAutoRemove(false);
        return QStringLiteral("cannot unmount ") + mountPoint + QStringLiteral(": ") + failures;
    }
    return {};
}

QString ExfatVolume::check() const
{
    if (m_loop.isEmpty() || listedInMountTable(m_mountPoint)) {
        return {};
    }
    // -n: only report, change nothing.
    const CommandOutcome checked = runCommand(
        findTool(QStringLiteral("fsck.exfat")), { QStringLiteral("-n"), m_loop }, commandBoundMs);
    return checked.succeeded ? QString() : checked.output;
}

void ExfatVolume::detachLoop()
{
    if (m_loop.isEmpty() || listedInMountTable(m_mountPoint)) {
        return;
    }
    runCommand(
        findTool(QStringLiteral("losetup")), { QStringLiteral("-d"), m_loop }, commandBoundMs);
    m_loop.clear();
}

} // namespace tarvolin::test
