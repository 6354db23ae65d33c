#include "fatmount.h"

#include "tempdir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvolin::test {

namespace {

// Bounds for each step. Generous, since many tests mount at once on a loaded machine; they only
// keep a hanging fusefat from holding a test forever.
constexpr int commandBoundMs = 10'000;
constexpr int mountBoundMs = 10'000;
constexpr int daemonExitBoundMs = 5'000;
// How often the mount table is looked at while fusefat starts.
constexpr int mountPollMs = 20;

// Small enough to make in a moment. FAT16, as on a small memory stick; at 8 MiB mkfs.fat makes it
// only with clusters of two sectors.
const QStringList mkfsArguments
    = { QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"), QStringLiteral("2") };
constexpr int imageKiB = 8 * 1024;

QString findTool(const QString &name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        // mkfs.vfat lives in sbin, which a user's PATH may lack.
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

struct CommandOutcome
{
    bool succeeded = false;
    QString output;
};

// Runs a command to its end, killing it when it overruns its bound.
CommandOutcome runCommand(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(commandBoundMs)) {
        return { false, program + QStringLiteral(" did not start: ") + process.errorString() };
    }
    if (!process.waitForFinished(commandBoundMs)) {
        process.kill();
        process.waitForFinished(commandBoundMs);
        return { false,
            program + QStringLiteral(" did not finish within %1 ms").arg(commandBoundMs) };
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    const bool succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return { succeeded, output };
}

// The mount table escapes blanks, tabs, line ends and backslashes as \ooo.
QByteArray unescapeMountField(const QByteArray &field)
{
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    QByteArray plain;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1])
            && isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            plain.append(
                char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            plain.append(field[i]);
        }
    }
    return plain;
}

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};

bool mountRefused(const QString &failure)
{
    // What libfuse and fusermount say when the kernel or the sandbox will not mount at all.
    static const QStringList refusals = {
        QStringLiteral("Operation not permitted"),
        QStringLiteral("Permission denied"),
        QStringLiteral("device not found"),
    };
    return std::any_of(refusals.begin(), refusals.end(),
        [&](const QString &refusal) { return failure.contains(refusal, Qt::CaseInsensitive); });
}

QString findUnavailableReason()
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return QStringLiteral("/dev/fuse: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (findTool(QStringLiteral("fusefat")).isEmpty()) {
        return QStringLiteral("no fusefat (Debian package fusefat)");
    }
    if (findTool(QStringLiteral("mkfs.vfat")).isEmpty()) {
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

    const QByteArray folder = QFile::encodeName(m_dir.filePath(QStringLiteral("mnt")));
    if (::mkdir(folder.constData(), 0755) != 0) {
        return QStringLiteral("cannot create the mount point: ")
            + QString::fromLocal8Bit(std::strerror(errno));
    }
    // The mount table names the folder with every symbolic link resolved.
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(folder.constData(), nullptr), &std::free);
    if (!real) {
        return QStringLiteral("cannot resolve the mount point: ")
            + QString::fromLocal8Bit(std::strerror(errno));
    }
    m_mountPoint = real.get();

    // No -n: mkfs.fat then writes no volume label entry, which fusefat would list as a file.
    const QString image = m_dir.filePath(QStringLiteral("fat.img"));
    const CommandOutcome made = runCommand(mkfs,
        mkfsArguments + QStringList { QStringLiteral("-C"), image, QString::number(imageKiB) });
    if (!made.succeeded) {
        return QStringLiteral("mkfs.vfat failed: ") + made.output;
    }

    // In the foreground, so that the daemon is this process's child and can be killed by its
    // id; single-threaded, since fusefat's writing is not made for concurrent requests. Its
    // output goes to a file: a pipe would outlive the QProcess and kill the daemon by SIGPIPE.
    const QString log = m_dir.filePath(QStringLiteral("fusefat.log"));
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.setStandardOutputFile(log);
    // A test that crashes must not leave a daemon running for ever.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_daemon.start(fusefat,
        { QStringLiteral("-f"), QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("rw+"),
            image, QFile::decodeName(m_mountPoint) });
    if (!m_daemon.waitForStarted(commandBoundMs)) {
        return QStringLiteral("fusefat did not start: ") + m_daemon.errorString();
    }

    const auto daemonLog = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed()
                                              : QString();
    };
    // fusefat's exit code says nothing (it ends with 0 on a refused mount), and a stat of the
    // mount point would hang with a hanging daemon: the mount table is the safe witness.
    const QDeadlineTimer deadline(mountBoundMs);
    while (!listedInMountTable()) {
        if (m_daemon.waitForFinished(mountPollMs)) {
            return QStringLiteral("fusefat ended without mounting: ") + daemonLog();
        }
        if (deadline.hasExpired()) {
            m_daemon.kill();
            m_daemon.waitForFinished(daemonExitBoundMs);
            return QStringLiteral("fusefat did not mount within %1 ms: ").arg(mountBoundMs)
                + daemonLog();
        }
    }
    return {};
}

void FatMount::unmount()
{
    const QString fusermount = fusermountTool();
    const QString mountPoint = QFile::decodeName(m_mountPoint);
    QString failures;
    const auto runFusermount = [&](const QStringList &arguments) {
        const CommandOutcome outcome
            = runCommand(fusermount, arguments + QStringList { mountPoint });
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
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Each line: id, parent id, device, root, mount point, ...
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && unescapeMountField(fields[4]) == m_mountPoint) {
            return true;
        }
    }
    return false;
}

} // namespace tarvolin::test
