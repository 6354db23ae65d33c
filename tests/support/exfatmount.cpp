#include "exfatmount.h"

#include "mounttools.h"
#include "tempdir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tarvolin::test {
namespace {

constexpr int commandBoundMs = 20'000;
constexpr int daemonExitBoundMs = 5'000;
// Room for the benchmark's folders of 8,000 files; the image file is sparse.
constexpr qint64 imageBytes = 64 * 1024 * 1024;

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
    ExfatMount trial(ExfatMount::Trial {});
    return mountRefused(trial.failure()) ? trial.failure() : QString();
}

} // namespace

ExfatMount::ExfatMount()
    : ExfatMount(Trial {})
{
    if (!m_mounted) {
        ADD_FAILURE() << "cannot mount an exFAT image: " << m_failure.toStdString();
    }
}

ExfatMount::ExfatMount(Trial)
{
    m_failure = mount();
    m_mounted = m_failure.isEmpty();
}

ExfatMount::~ExfatMount()
{
    unmount();
    if (!m_loop.isEmpty() && !listedInMountTable(m_mountPoint)) {
        const QString complaint = check();
        EXPECT_TRUE(complaint.isEmpty())
            << "the exFAT volume is damaged: " << complaint.toStdString();
    }
    detachLoop();
}

QString ExfatMount::unavailableReason()
{
    static const QString reason = findUnavailableReason();
    return reason;
}

QByteArray ExfatMount::path() const
{
    if (!m_mounted) {
        ADD_FAILURE() << "the exFAT image is not mounted";
        return QByteArrayLiteral("/dev/null/");
    }
    return m_mountPoint + '/';
}

void ExfatMount::createFile(const QByteArray &name, const QByteArray &content) const
{
    createFileIn(path(), name, content);
}

std::vector<QByteArray> ExfatMount::entries() const
{
    return entriesOf(path());
}

QByteArray ExfatMount::content(const QByteArray &name) const
{
    return contentOf(path() + name);
}

pid_t ExfatMount::daemonPid() const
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

void ExfatMount::endDaemon()
{
    const pid_t pid = daemonPid();
    if (pid == 0) {
        ADD_FAILURE() << "the exFAT daemon is not running";
        return;
    }
    ::kill(pid, SIGKILL);
    // The kernel cuts the connection once the process has gone, not when the signal is sent.
    const QDeadlineTimer deadline(daemonExitBoundMs);
    while (::kill(pid, 0) == 0 && !deadline.hasExpired()) {
        QThread::msleep(5);
    }
    if (::kill(pid, 0) == 0) {
        ADD_FAILURE() << "the exFAT daemon did not end after SIGKILL";
    }
}

bool ExfatMount::remount()
{
    unmount();
    if (listedInMountTable(m_mountPoint)) {
        ADD_FAILURE() << "cannot unmount the exFAT volume";
        m_mounted = false;
        return false;
    }
    const QString complaint = check();
    EXPECT_TRUE(complaint.isEmpty()) << "the exFAT volume is damaged: " << complaint.toStdString();
    const CommandOutcome mounted = runCommand(findTool(QStringLiteral("mount.exfat-fuse")),
        { m_loop, QFile::decodeName(m_mountPoint) }, commandBoundMs);
    m_mounted = mounted.succeeded && listedInMountTable(m_mountPoint);
    if (!m_mounted) {
        ADD_FAILURE() << "cannot mount the exFAT volume again: " << mounted.output.toStdString();
    }
    return m_mounted;
}

QString ExfatMount::mount()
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
    const CommandOutcome mounted = runCommand(findTool(QStringLiteral("mount.exfat-fuse")),
        { m_loop, QFile::decodeName(m_mountPoint) }, commandBoundMs);
    if (!mounted.succeeded || !listedInMountTable(m_mountPoint)) {
        return QStringLiteral("mount.exfat-fuse failed: ") + mounted.output;
    }
    return {};
}

void ExfatMount::unmount()
{
    if (m_mountPoint.isEmpty() || !listedInMountTable(m_mountPoint)) {
        return;
    }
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
        const QDeadlineTimer deadline(daemonExitBoundMs);
        while (::kill(pid, 0) == 0 && !deadline.hasExpired()) {
            QThread::msleep(5);
        }
        if (::kill(pid, 0) == 0) {
            ::kill(pid, SIGKILL);
        }
    }
    if (listedInMountTable(m_mountPoint)) {
        m_dir.setAutoRemove(false);
        ADD_FAILURE() << "cannot unmount " << m_mountPoint.constData() << ": "
                      << failures.toStdString();
    }
}

QString ExfatMount::check() const
{
    if (m_loop.isEmpty()) {
        return {};
    }
    // -n: only report, change nothing.
    const CommandOutcome checked = runCommand(
        findTool(QStringLiteral("fsck.exfat")), { QStringLiteral("-n"), m_loop }, commandBoundMs);
    return checked.succeeded ? QString() : checked.output;
}

void ExfatMount::detachLoop()
{
    if (m_loop.isEmpty() || listedInMountTable(m_mountPoint)) {
        return;
    }
    runCommand(
        findTool(QStringLiteral("losetup")), { QStringLiteral("-d"), m_loop }, commandBoundMs);
    m_loop.clear();
}

} // namespace tarvolin::test
