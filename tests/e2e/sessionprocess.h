#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace tarvolin::e2e {

using namespace std::chrono_literals;

// Starts process as the leader of a session of its own, so that whatever it starts in turn (the
// bus daemons start their services detached) can be found by the session and ended with it.
// Reports a failure to the running test and returns false when it does not start.
bool startInOwnSession(QProcess &process, const QString &program, const QStringList &arguments);

// Ends process (a polite signal first, then a hard one after a bound) and every process still in
// its session, each by its process id. Does nothing for a process that is not running; its
// session is still swept.
void endWithItsSession(QProcess &process);

// The process ids of the processes alive in session sid (zombies left out).
QList<qint64> processesInSession(qint64 sid);

// Runs a short command line tool to its end, for at most bound, and returns its standard output;
// nothing when it fails, cannot start or does not end, with the reason in failure if given.
std::optional<QString> tryTool(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment, QString *failure = nullptr,
    std::chrono::milliseconds bound = 20s);

// The same for a tool that must succeed: a failure is reported to the running test.
QString runTool(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment, std::chrono::milliseconds bound = 20s);

// Calls probe until it returns true, for at most bound: the waiting of QTRY_COMPARE, for a
// process of its own that only shows its state from outside.
bool waitUntil(const std::function<bool()> &probe, std::chrono::milliseconds bound = 20s);

} // namespace tarvolin::e2e
