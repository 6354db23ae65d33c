/*
 * Mounts a FUSE store with a limit on the length of names over a temporary backing folder, for as
 * long as the object lives. The constructors call mount, which keeps its failure as text, and the
 * destructor calls unmount. unavailableReason makes a silent trial mount through the Trial
 * constructor, whereas the public constructor reports a failed mount to GoogleTest.
 */
#include "shortnamemount.h"

#include "mounttools.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

namespace tarvolin::test {
namespace {

// Bounds that only keep a hanging daemon from holding a test forever.
constexpr int commandBoundMs = 10'000;
constexpr int daemonExitBoundMs = 5'000;

} // namespace

ShortNameMount::ShortNameMount()
    : ShortNameMount(Trial {})
{
    if (!mounted()) {
        ADD_FAILURE() << "cannot mount the store of short names: " << m_failure.toStdString();
    }
}

ShortNameMount::ShortNameMount(Trial)
{
    m_failure = mount();
}

ShortNameMount::~ShortNameMount()
{
    unmount();
}

QString ShortNameMount::unavailableReason()
{
    // The static makes the trial run once per process; later calls get the stored answer.
    static const QString reason = [] {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            return QStringLiteral("/dev/fuse: ") + QString::fromLocal8Bit(std::strerror(errno));
        }
        if (fusermountTool().isEmpty()) {
            return QStringLiteral("no fusermount (Debian package fuse3)");
        }
        const ShortNameMount trial(Trial {});
        // Only a refusal by the system counts as unavailable. Any other failure gives an empty
        // reason, so that it shows up in the tests instead of hiding as a missing feature.
        return mountRefused(trial.m_failure) ? trial.m_failure : QString();
    }();
    return reason;
}

QByteArray ShortNameMount::path() const
{
    if (!mounted()) {
        ADD_FAILURE() << "the store of short names is not mounted";
        // /dev/null is not a folder, so whatever a test tries below this path fails instead of
        // touching real files.
        return QByteArrayLiteral("/dev/null/");
    }
    return m_mountPoint + '/';
}

QString ShortNameMount::mount()
{
    if (!m_dir.isValid()) {
        return QStringLiteral("cannot create a temporary folder: ") + m_dir.errorString();
    }
    const QString backing = m_dir.filePath(QStringLiteral("backing"));
    if (!QDir().mkdir(backing)) {
        return QStringLiteral("cannot create ") + backing;
    }
    QString failure;
    m_mountPoint = makeMountPoint(m_dir.path(), failure);
    if (m_mountPoint.isEmpty()) {
        return failure;
    }
    return startFuseDaemon(m_daemon, QStringLiteral(TARVOLIN_SHORTNAMESTORE),
        { backing, QString::number(nameLimit), QFile::decodeName(m_mountPoint),
            QStringLiteral("-f") },
        m_mountPoint, m_dir.filePath(QStringLiteral("daemon.log")));
}

void ShortNameMount::unmount()
{
    const QString fusermount = fusermountTool();
    const QString mountPoint = QFile::decodeName(m_mountPoint);
    // The mount goes before the daemon: killing the daemon first would leave a dead mount in the
    // table.
    if (!m_mountPoint.isEmpty() && listedInMountTable(m_mountPoint)) {
        runCommand(fusermount, { QStringLiteral("-u"), mountPoint }, commandBoundMs);
        if (listedInMountTable(m_mountPoint)) {
            // Busy: a file on the store is still open.
            runCommand(fusermount, { QStringLiteral("-u"), QStringLiteral("-z"), mountPoint },
                commandBoundMs);
        }
    }
    // A foreground daemon normally ends by itself once its store is unmounted; it is killed only
    // when it outlasts the bound.
    if (m_daemon.state() != QProcess::NotRunning && !m_daemon.waitForFinished(daemonExitBoundMs)) {
        m_daemon.kill();
        m_daemon.waitForFinished(daemonExitBoundMs);
    }
    if (!m_mountPoint.isEmpty() && listedInMountTable(m_mountPoint)) {
        // Removing the folder now would reach into the store.
        m_dir.setAutoRemove(false);
        ADD_FAILURE() << "cannot unmount " << m_mountPoint.constData();
    }
}

} // namespace tarvolin::test
