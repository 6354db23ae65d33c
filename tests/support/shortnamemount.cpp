#include "shortnamemount.h"

#include "mounttools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace tarvolin::test {
namespace {

// Bounds that only keep a hanging daemon from holding a test forever.
constexpr int commandBoundMs = 10'000;
constexpr int mountBoundMs = 10'000;
constexpr int daemonExitBoundMs = 5'000;
constexpr int mountPollMs = 10;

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
    static const QString reason = [] {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            return QStringLiteral("/dev/fuse: ") + QString::fromLocal8Bit(std::strerror(errno));
        }
        if (fusermountTool().isEmpty()) {
            return QStringLiteral("no fusermount (Debian package fuse3)");
        }
        const ShortNameMount trial(Trial {});
        return mountRefused(trial.m_failure) ? trial.m_failure : QString();
    }();
    return reason;
}

QByteArray ShortNameMount::path() const
{
    if (!mounted()) {
        ADD_FAILURE() << "the store of short names is not mounted";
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
    // In the foreground, so that the daemon is this process's child; its output goes to a file,
    // since a pipe would outlive the QProcess and end the daemon by SIGPIPE.
    const QString log = m_dir.filePath(QStringLiteral("daemon.log"));
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.setStandardOutputFile(log);
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_daemon.start(QStringLiteral(TARVOLIN_SHORTNAMESTORE),
        { backing, QString::number(nameLimit), QFile::decodeName(m_mountPoint),
            QStringLiteral("-f") });
    if (!m_daemon.waitForStarted(commandBoundMs)) {
        return QStringLiteral("the store's daemon did not start: ") + m_daemon.errorString();
    }
    const auto daemonLog = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed()
                                              : QString();
    };
    // The mount table is the witness: a stat of the mount point would hang with a hanging daemon.
    const QDeadlineTimer deadline(mountBoundMs);
    while (!listedInMountTable(m_mountPoint)) {
        if (m_daemon.waitForFinished(mountPollMs)) {
            return QStringLiteral("the store's daemon ended without mounting: ") + daemonLog();
        }
        if (deadline.hasExpired()) {
            m_daemon.kill();
            m_daemon.waitForFinished(daemonExitBoundMs);
            return QStringLiteral("the store did not mount within %1 ms: ").arg(mountBoundMs)
                + daemonLog();
        }
    }
    return {};
}

void ShortNameMount::unmount()
{
    const QString fusermount = fusermountTool();
    const QString mountPoint = QFile::decodeName(m_mountPoint);
    if (!m_mountPoint.isEmpty() && listedInMountTable(m_mountPoint)) {
        runCommand(fusermount, { QStringLiteral("-u"), mountPoint }, commandBoundMs);
        if (listedInMountTable(m_mountPoint)) {
            // Busy: a file on the store is still open.
            runCommand(fusermount, { QStringLiteral("-u"), QStringLiteral("-z"), mountPoint },
                commandBoundMs);
        }
    }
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
