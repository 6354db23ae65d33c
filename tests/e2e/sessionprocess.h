#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace tarvolin::e2e {

using namespace std::chrono_literals;

// A process that leads a session of its own, so that whatever it starts in turn (the bus daemons
// start their services detached) can be found by the session and ended with it. Ended with its
// session when it goes, unless end() came first.
class SessionProcess
{
public:
    SessionProcess() = default;
    ~SessionProcess() { end(); }
    SessionProcess(const SessionProcess &) = delete;
    SessionProcess &operator=(const SessionProcess &) = delete;

    // Settings such as the environment and the output channels go here before start().
    QProcess &process() { return m_process; }

    // Starts program; a failure is reported to the running test and gives false.
    bool start(const QString &program, const QStringList &arguments);

    // Ends the process (a polite signal first, then a hard one after a bound) and every process
    // still in its session, each by its process id. The session is swept also when the process
    // has ended by itself.
    void end();

private:
    QProcess m_process;
    qint64 m_session = 0;
};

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
