#include "mounttools.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvolin::test {
namespace {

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

} // namespace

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
    const bool succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return { succeeded, output };
}

bool listedInMountTable(const QByteArray &mountPoint)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Each line: id, parent id, device, root, mount point, ...
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && unescapeMountField(fields[4]) == mountPoint) {
            return true;
        }
    }
    return false;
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
    return std::any_of(refusals.begin(), refusals.end(),
        [&](const QString &refusal) { return failure.contains(refusal, Qt::CaseInsensitive); });
}

QByteArray makeMountPoint(const QString &parent, QString &failure)
{
    const QByteArray folder = QFile::encodeName(parent + QStringLiteral("/mnt"));
    if (::mkdir(folder.constData(), 0755) != 0) {
        failure = QStringLiteral("cannot create the mount point: ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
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
