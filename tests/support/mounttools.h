#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QProcess;

namespace tarvolin::test {

// What the FUSE volumes of the tests share: finding the system's tools, running them with a
// time bound, and the mount table as the witness of a mount.

// The tool's path, also where it lives in sbin outside a user's PATH; empty when missing.
QString findTool(const QString &name);
// fusermount3, else fusermount; empty when neither is there.
QString fusermountTool();

struct CommandOutcome
{
    bool succeeded = false;
    QString output;
};

// Runs a command to its end, killing it when it overruns boundMs.
CommandOutcome runCommand(
    const QString &program, const QStringList &arguments, int boundMs = 10'000);

// Whether the mount table lists a mount at mountPoint (without trailing separator, every
// symbolic link resolved).
bool listedInMountTable(const QByteArray &mountPoint);

// Starts program as a FUSE daemon in the foreground, so that it is this process's child and dies
// with it, its output going into the file log (a pipe would outlive the QProcess and end the
// daemon by SIGPIPE), and waits until the mount table lists mountPoint: a daemon's exit code may
// say nothing, and a stat of the mount point would hang with a hanging daemon. An empty text, or
// what went wrong; a daemon that did not mount in time is killed.
QString startFuseDaemon(QProcess &daemon, const QString &program, const QStringList &arguments,
    const QByteArray &mountPoint, const QString &log);

// Waits up to boundMs for the process pid to end, and says whether it did. A zombie has ended:
// a daemon that went into the background is reaped by init, which may take its time.
bool awaitProcessEnd(pid_t pid, int boundMs);

// Whether a mount failed because the kernel or the sandbox will not mount at all.
bool mountRefused(const QString &failure);

// A fresh folder mnt inside parent, and its path with every symbolic link resolved (as the mount
// table names it); an empty path and the reason in failure when it cannot be made.
QByteArray makeMountPoint(const QString &parent, QString &failure);

} // namespace tarvolin::test
