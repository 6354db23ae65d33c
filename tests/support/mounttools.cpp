/*
 * Finds system tools, runs them within a time bound, and starts FUSE daemons, taking the kernel's
 * mount table as proof of a mount. makeMountPoint yields the resolved path, which startFuseDaemon
 * passes to listedInMountTable until the entry shows. The path has to be resolved first, since
 * entries are compared byte for byte. Failures travel as text, which mountRefused searches for the
 * wording of a system that will not mount.
 */
#include "mounttools.h"

#include "platform/posix.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvolin::test {

QString findTool(const QString &name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        // mkfs.vfat and mount.exfat-fuse live in sbin, which a user's PATH may lack.
        found = QStandardPaths::findExecutable(
            name, { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    }
    return found;
}

QString fusermountTool()
{
    const QString fuse3 = findTool(QStringLiteral("fusermount3"));
    return fuse3.isEmpty() ? findTool(QStringLiteral("fusermount")) : fuse3;
}

// The bound applies to each wait, not to the whole call: starting, running and the wait after a
// kill may each take boundMs, so 10 s can become about 30 s. The output of a command that overran
// is dropped.
CommandOutcome runCommand(const QString &program, const QStringList &arguments, int boundMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(boundMs)) {
        return { false, program + QStringLiteral(" did not start: ") + process.errorString() };
    }
    if (!process.waitForFinished(boundMs)) {
        process.kill();
        process.waitForFinished(boundMs);
        return { false, program + QStringLiteral(" did not finish within %1 ms").arg(boundMs) };
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    // The exit code means something only after a normal exit, so a crashed command counts as
    // failed whatever its code says.
    const bool succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return { succeeded, output };
}

bool listedInMountTable(const QByteArray &mountPoint)
{
    // A table that cannot be read gives false, the same answer as a mount that is not there.
    const Result<std::vector<posix::MountEntry>> table = posix::readMountInfo();
    return table && std::any_of(table->begin(), table->end(), [&](const posix::MountEntry &entry) {
        return entry.mountPoint == mountPoint;
    });
}

// The caller owns daemon and must keep it alive as long as the mount, because the destructor of a
// QProcess kills a child that still runs.
QString startFuseDaemon(QProcess &daemon, const QString &program, const QStringList &arguments,
    const QByteArray &mountPoint, const QString &log)
{
    // Generous bounds, since many tests mount at once on a loaded machine; they only keep a
    // hanging daemon from holding a test forever.
    constexpr int startBoundMs = 10'000;
    constexpr int mountBoundMs = 10'000;
    constexpr int exitBoundMs = 5'000;
    constexpr int pollMs = 20;
    const QString name = QFileInfo(program).fileName();
    daemon.setProcessChannelMode(QProcess::MergedChannels);
    daemon.setStandardOutputFile(log);
    // A test that crashes must not leave a daemon running for ever.
    daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    daemon.start(program, arguments);
    if (!daemon.waitForStarted(startBoundMs)) {
        return name + QStringLiteral(" did not start: ") + daemon.errorString();
    }
    const auto daemonLog = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed()
                                              : QString();
    };
    const QDeadlineTimer deadline(mountBoundMs);
    while (!listedInMountTable(mountPoint)) {
        // This wait is also the pause between two looks at the table: it returns at once when the
        // daemon ends, else after 20 ms, so 10 s allow at most about 500 looks.
        if (daemon.waitForFinished(pollMs)) {
            return name + QStringLiteral(" ended without mounting: ") + daemonLog();
        }
        if (deadline.hasExpired()) {
            daemon.kill();
            daemon.waitForFinished(exitBoundMs);
            return name + QStringLiteral(" did not mount within %1 ms: ").arg(mountBoundMs)
                + daemonLog();
        }
    }
    return {};
}

bool awaitProcessEnd(pid_t pid, int boundMs)
{
    // A process descriptor becomes readable the moment its process ends, reaped or not.
    // Through syscall(2): Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage.
    const posix::Descriptor process(int(::syscall(SYS_pidfd_open, pid, 0)));
    if (!process.valid()) {
        // ESRCH means that the process has ended and been reaped already; any other error leaves
        // its end unproven and gives false.
        return errno == ESRCH;
    }
    pollfd ended { process.get(), POLLIN, 0 };
    int ready = 0;
    do {
        // An interrupted poll starts again with the full boundMs. In the end 0 means that the time
        // ran out.
        ready = ::poll(&ended, 1, boundMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool mountRefused(const QString &failure)
{
    // What libfuse, fusermount and losetup say when the kernel or the sandbox will not mount.
    static const QStringList refusals = {
        QStringLiteral("Operation not permitted"),
        QStringLiteral("Permission denied"),
        QStringLiteral("device not found"),
        QStringLiteral("No such device"),
    };
    // A refusal may stand anywhere in the text: "mount failed: Operation not permitted" matches,
    // while the empty text of a successful start does not.
    return std::any_of(refusals.begin(), refusals.end(),
        [&](const QString &refusal) { return failure.contains(refusal, Qt::CaseInsensitive); });
}

QByteArray makeMountPoint(const QString &parent, QString &failure)
{
    const QByteArray folder = QFile::encodeName(parent + QStringLiteral("/mnt"));
    // mkdir also fails when mnt exists, so each parent serves for one mount point.
    if (::mkdir(folder.constData(), 0755) != 0) {
        failure = QStringLiteral("cannot create the mount point: ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    // With a null buffer realpath allocates the result by malloc, hence the release by free.
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(folder.constData(), nullptr), &std::free);
    if (!real) {
        failure = QStringLiteral("cannot resolve the mount point: ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    return QByteArray(real.get());
}

} // namespace tarvolin::test
