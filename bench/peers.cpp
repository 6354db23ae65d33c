#include "peers.h"

#include "measurement.h"

#include <QFile>
#include <QProcess>

namespace tarvolin::bench {
namespace {

void runIn(const QByteArray &folder, const QString &program, const QStringList &arguments,
    const QByteArray &input = {}, bool quiet = false)
{
    QProcess process;
    process.setWorkingDirectory(QFile::decodeName(folder));
    if (quiet) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
    } else {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    process.start(program, arguments);
    check(process.waitForStarted(-1), program.toStdString() + " starts (make deps installs it)");
    process.write(input);
    process.closeWriteChannel();
    check(process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0,
        program.toStdString() + " ends without failure");
}

} // namespace

void mmvWithoutBlanks(const QByteArray &folder)
{
    runIn(folder, QStringLiteral("mmv"), { QStringLiteral("* * * *"), QStringLiteral("#1#2#3#4") });
}

void perlRenameWithoutBlanks(const QByteArray &folder, const QByteArray &lines)
{
    runIn(folder, QStringLiteral("file-rename"), { QStringLiteral("s/ //g") }, lines);
}

void mmvToLowerCase(const QByteArray &folder)
{
    runIn(folder, QStringLiteral("mmv"), { QStringLiteral("*"), QStringLiteral("#l1") });
}

void perlRenameToLowerCase(const QByteArray &folder, const QByteArray &lines)
{
    runIn(folder, QStringLiteral("file-rename"), { QStringLiteral("y/A-Z/a-z/") }, lines);
}

void tarvolinInTerminal(
    const QByteArray &folder, const QString &program, const QStringList &arguments)
{
    runIn(folder, program, arguments + QStringList { QFile::decodeName(folder) }, {}, true);
}

} // namespace tarvolin::bench
