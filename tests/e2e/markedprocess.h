#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace tarvolin::e2e {

using namespace std::chrono_literals;

// A process whose every descendant can be found, also those that the bus daemons start detached
// and that end up beside it rather than under it: each carries the process's own mark in its
// environment, which children inherit. A mark, unlike a process or session id, is never reused
// by an unrelated process once the one it named has gone. Ended with everything that carries its
// mark when it goes, unless end() came first.
class MarkedProcess
{
public:
    MarkedProcess();
    ~MarkedProcess() { end(); }
    MarkedProcess(const MarkedProcess &) = delete;
    MarkedProcess &operator=(const MarkedProcess &) = delete;

    // Settings such as the output channels go here before start().
    QProcess &process() { return m_process; }

    // Starts program in environment (with the mark added); a failure is reported to the running
    // test and gives false.
    bool start(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment);

    // Ends the process (a polite signal first, then a hard one after a bound) and every process
    // that still carries its mark, each by its process id. Those are swept also when the process
    // has ended by itself.
    void end();

private:
    QProcess m_process;
    QByteArray m_mark;
    bool m_started = false;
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
