/*
 * Starts processes with a unique mark in their environment and ends them together with whatever
 * they started. Child processes inherit the mark, so end() can find them in /proc even after their
 * parent has gone. The tool functions run a command to its end and hand back its output, and
 * waitUntil is the polling loop that end() relies on as well.
 */
#include "markedprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <utility>

namespace tarvolin::e2e {

namespace {

constexpr std::chrono::milliseconds politeBound = 5s;
constexpr std::chrono::milliseconds pollInterval = 50ms;

const QString markName = QStringLiteral("TARVOLIN_E2E_MARK");

// Whether the process pid still runs (zombies have ended) and carries mark in its environment.
bool carries(qint64 pid, const QByteArray &mark)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that has ended since /proc was listed has no file to open and counts as not
    // carrying the mark.
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The state follows the command name, which may hold blanks and parentheses itself.
    const QByteArray line = stat.readAll();
    // In "812 (a) b) S 1" the last parenthesis closes the name, and the state S stands two
    // characters after it.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X') {
        return false;
    }
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The entries are separated by null bytes, and a whole entry must equal the mark.
    return environ.readAll().split('\0').contains(mark);
}

// The process ids of the running processes that carry mark.
QList<qint64> carriersOf(const QByteArray &mark)
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && carries(pid, mark)) {
            pids.append(pid);
        }
    }
    return pids;
}

} // namespace

// The new UUID keeps the processes of one object apart from those of another, also when tests run
// side by side.
MarkedProcess::MarkedProcess()
    : m_mark((markName + u'=' + QUuid::createUuid().toString(QUuid::WithoutBraces)).toUtf8())
{ }

bool MarkedProcess::start(
    const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcessEnvironment marked = environment;
    // m_mark holds name and value as /proc shows them; skipping the name and the "=" leaves the
    // value to insert.
    marked.insert(markName, QString::fromUtf8(m_mark.mid(markName.size() + 1)));
    m_process.setProcessEnvironment(marked);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(int(politeBound.count()))) {
        ADD_FAILURE() << "cannot start " << program.toStdString() << ": "
                      << m_process.errorString().toStdString();
        return false;
    }
    m_started = true;
    return true;
}

// The process itself is asked to terminate and killed if it is still there after five seconds.
// Only then are its descendants sought by the mark.
void MarkedProcess::end()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(int(politeBound.count()))) {
            m_process.kill();
            m_process.waitForFinished(int(politeBound.count()));
        }
    }
    // Resetting the flag makes a second call return here, and a process that never started needs
    // no search.
    if (!std::exchange(m_started, false)) {
        return;
    }
    // What the process started and left behind: the same signals, to each by its id.
    for (const int signal : { SIGTERM, SIGKILL }) {
        // The search is repeated before SIGKILL, so that signal goes only to those still running,
        // including any started in the meantime.
        const QList<qint64> left = carriersOf(m_mark);
        for (const qint64 pid : left) {
            ::kill(pid_t(pid), signal);
        }
        if (waitUntil([this] { return carriersOf(m_mark).isEmpty(); }, politeBound)) {
            return;
        }
    }
    ADD_FAILURE() << "processes started by " << m_process.program().toStdString()
                  << " outlived a hard end";
}

std::optional<QString> tryTool(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment, QString *failure, std::chrono::milliseconds bound)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    const QString line = (QStringList { program } + arguments).join(u' ');
    // A program that could not be started ends up here too; errorString() tells the cases apart.
    if (!tool.waitForFinished(int(bound.count()))) {
        if (failure) {
            *failure = line + QStringLiteral(" did not end: ") + tool.errorString();
        }
        tool.kill();
        tool.waitForFinished(int(politeBound.count()));
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        if (failure) {
            *failure = line + QStringLiteral(" failed (%1): ").arg(tool.exitCode())
                + QString::fromLocal8Bit(tool.readAllStandardError());
        }
        return std::nullopt;
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// A failure is recorded without ending the test, so an empty result can mean a failed tool as well
// as one that printed nothing.
QString runTool(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment, std::chrono::milliseconds bound)
{
    QString failure;
    const std::optional<QString> output = tryTool(program, arguments, environment, &failure, bound);
    if (!output) {
        ADD_FAILURE() << failure.toStdString();
        return {};
    }
    return *output;
}

bool waitUntil(const std::function<bool()> &probe, std::chrono::milliseconds bound)
{
    const QDeadlineTimer deadline(bound);
    for (;;) {
        // Probing comes before the look at the deadline, so the probe runs at least once, and once
        // more after the last sleep. The time a probe takes itself can stretch the wait beyond
        // bound.
        if (probe()) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        // The other process moves on its own; there is nothing to wait on but its next state.
        QThread::msleep(pollInterval.count());
    }
}

} // namespace tarvolin::e2e
