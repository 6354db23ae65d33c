#include "fatmount.h"

#include "mounttools.h"
#include "tempdir.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvolin::test {

namespace {

// Bounds for each step. Generous, since many tests mount at once on a loaded machine; they only
// keep a hanging fusefat from holding a test forever.
constexpr int commandBoundMs = 10'000;
constexpr int daemonExitBoundMs = 5'000;

// Small enough to make in a moment. FAT16, as on a small memory stick; at 8 MiB mkfs.fat makes it
// only with clusters of two sectors.
const QStringList mkfsArguments
    = { QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"), QStringLiteral("2") };
constexpr int imageKiB = 8 * 1024;

QString findUnavailableReason()
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return QStringLiteral("/dev/fuse: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (findTool(QStringLiteral("fusefat")).isEmpty()) {
        return QStringLiteral("no fusefat (Debian package fusefat)");
    }
    if (findTool(QStringLiteral("mkfs.vfat")).isEmpty()
        || findTool(QStringLiteral("fsck.vfat")).isEmpty()) {
        return QStringLiteral("no mkfs.vfat (Debian package dosfstools)");
    }
    if (fusermountTool().isEmpty()) {
        return QStringLiteral("no fusermount (Debian package fuse3)");
    }
    // Any other failure of the trial is left to the tests, which then fail and say why.
    FatMount trial(FatMount::Trial {});
    return mountRefused(trial.failure()) ? trial.failure() : QString();
}

} // namespace

FatMount::FatMount()
    : FatMount(Trial {})
{
    if (!m_mounted) {
        ADD_FAILURE() << "cannot mount a FAT image: " << m_failure.toStdString();
    }
}

FatMount::FatMount(Trial)
{
    m_failure = mount();
    m_mounted = m_failure.isEmpty();
}

FatMount::~FatMount()
{
    unmount();
    // fusefat writes its allocation table only when it is unmounted: after a killed daemon the
    // volume is damaged as a stick pulled out, and fsck could tell nothing about the test.
    if (m_mounted && !m_daemonEnded && !listedInMountTable()) {
        // fsck.fat -n only reads; it ends with 1 when it finds the volume damaged.
        const CommandOutcome check = runCommand(findTool(QStringLiteral("fsck.vfat")),
            { QStringLiteral("-n"), m_dir.filePath(QStringLiteral("fat.img")) }, commandBoundMs);
        if (m_damageExpected) {
            EXPECT_FALSE(check.succeeded) << "fusefat no longer damages the volume here";
        } else {
            EXPECT_TRUE(check.succeeded) << "the FAT volume is damaged:\n"
                                         << check.output.toStdString();
        }
    }
}

QString FatMount::unavailableReason()
{
    static const QString reason = findUnavailableReason();
    return reason;
}

QByteArray FatMount::path() const
{
    if (!m_mounted) {
        ADD_FAILURE() << "the FAT image is not mounted";
        // Nothing can be made or renamed under it, so a test that goes on harms no other folder.
        return QByteArrayLiteral("/dev/null/");
    }
    return m_mountPoint + '/';
}

void FatMount::createFile(const QByteArray &name, const QByteArray &content) const
{
    createFileIn(path(), name, content);
}

std::vector<QByteArray> FatMount::entries() const
{
    return entriesOf(path());
}

QByteArray FatMount::content(const QByteArray &name) const
{
    return contentOf(path() + name);
}

void FatMount::endDaemon()
{
    if (m_daemon.state() == QProcess::NotRunning) {
        ADD_FAILURE() << "the FUSE daemon is not running";
        return;
    }
    m_daemon.kill();
    m_daemonEnded = true;
    // The kernel cuts the connection once the process has gone, not when the signal is sent.
    if (!m_daemon.waitForFinished(daemonExitBoundMs)) {
        ADD_FAILURE() << "the FUSE daemon did not end after SIGKILL";
    }
}

QString FatMount::mount()
{
    if (!m_dir.isValid()) {
        return QStringLiteral("cannot create a temporary folder: ") + m_dir.errorString();
    }
    const QString fusefat = findTool(QStringLiteral("fusefat"));
    const QString mkfs = findTool(QStringLiteral("mkfs.vfat"));
    if (fusefat.isEmpty() || mkfs.isEmpty()) {
        return QStringLiteral("fusefat or mkfs.vfat is missing");
    }

    QString failure;
    m_mountPoint = makeMountPoint(m_dir.path(), failure);
    if (m_mountPoint.isEmpty()) {
        return failure;
    }

    // No -n: mkfs.fat then writes no volume label entry, which fusefat would list as a file.
    const QString image = m_dir.filePath(QStringLiteral("fat.img"));
    const CommandOutcome made = runCommand(mkfs,
        mkfsArguments + QStringList { QStringLiteral("-C"), image, QString::number(imageKiB) },
        commandBoundMs);
    if (!made.succeeded) {
        return QStringLiteral("mkfs.vfat failed: ") + made.output;
    }

    // Single-threaded, since fusefat's writing is not made for concurrent requests. It ends with
    // 0 on a refused mount too.
    return startFuseDaemon(m_daemon, fusefat,
        { QStringLiteral("-f"), QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("rw+"),
            image, QFile::decodeName(m_mountPoint) },
        m_mountPoint, m_dir.filePath(QStringLiteral("fusefat.log")));
}

void FatMount::unmount()
{
    const QString fusermount = fusermountTool();
    const QString mountPoint = QFile::decodeName(m_mountPoint);
    QString failures;
    const auto runFusermount = [&](const QStringList &arguments) {
        const CommandOutcome outcome
            = runCommand(fusermount, arguments + QStringList { mountPoint }, commandBoundMs);
        if (!outcome.succeeded) {
            failures += outcome.output + u'\n';
        }
    };

    bool cleanlyUnmounted = false;
    if (!m_mountPoint.isEmpty() && listedInMountTable()) {
        runFusermount({ QStringLiteral("-u") });
        cleanlyUnmounted = !listedInMountTable();
        if (!cleanlyUnmounted) {
            // Busy: a file or folder on the volume is still open.
            runFusermount({ QStringLiteral("-u"), QStringLiteral("-z") });
        }
    }
    if (m_daemon.state() != QProcess::NotRunning) {
        // After a clean unmount the daemon ends by itself; after a lazy one it would serve the
        // open files for as long as they stay open.
        if (!cleanlyUnmounted || !m_daemon.waitForFinished(daemonExitBoundMs)) {
            m_daemon.kill();
            m_daemon.waitForFinished(daemonExitBoundMs);
        }
    }
    if (!m_mountPoint.isEmpty() && listedInMountTable()) {
        runFusermount({ QStringLiteral("-u"), QStringLiteral("-z") });
    }
    if (!m_mountPoint.isEmpty() && listedInMountTable()) {
        // Removing the folder now would reach into the volume.
        m_dir.setAutoRemove(false);
        ADD_FAILURE() << "cannot unmount " << m_mountPoint.constData() << ": "
                      << failures.toStdString();
    }
}

bool FatMount::listedInMountTable() const
{
    return test::listedInMountTable(m_mountPoint);
}

} // namespace tarvolin::test
