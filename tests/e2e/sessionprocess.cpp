/*
 * Runs outside programs for the tests, either as a long-lived process or as a tool that is awaited
 * to its end. A long-lived program leads a session of its own, and that session's id is the one
 * thing kept for finding its descendants later. Ending it stops the program itself first, then
 * searches /proc for processes still in the session and signals those. Tools hand back their
 * standard output, or else a failure text or a failed test. The waits are bounded, so a hanging
 * program ends in a reported failure.
 */
#include "sessionprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <utility>

namespace tarvolin::e2e {

namespace {

constexpr std::chrono::milliseconds politeBound = 5s;
constexpr std::chrono::milliseconds pollInterval = 50ms;

struct ProcessStat
{
    char state = 0;
    // No real session has the id -1, so a process that vanished before its stat file was read
    // matches none.
    qint64 session = -1;
};

// The state and session fields of /proc/pid/stat; the command name before them may hold blanks
// and parentheses, so the fields are counted from its closing parenthesis.
ProcessStat statOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray line = file.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) {
        return {};
    }
    // For "812 (a b) S 1 812 812 ..." the text after ") " splits into S, 1, 812, 812, so index 3
    // is the session.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // state ppid pgrp session ...
    if (fields.size() < 4 || fields[0].isEmpty()) {
        return {};
    }
    return { fields[0][0], fields[3].toLongLong() };
}

// The process ids of the processes alive in session sid (zombies left out).
QList<qint64> processesInSession(qint64 sid)
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) {
            continue;
        }
        const ProcessStat stat = statOf(pid);
        // A zombie keeps its session until its parent reaps it and no signal removes it; counting
        // it would make end() wait in vain.
        if (stat.session == sid && stat.state != 'Z' && stat.state != 'X') {
            pids.append(pid);
        }
    }
    return pids;
}

} // namespace

bool SessionProcess::start(const QString &program, const QStringList &arguments)
{
    // Runs in the child between fork and exec. The new session takes the child's pid as its id,
    // which is why processId() can serve as m_session below.
    m_process.setChildProcessModifier([] { ::setsid(); });
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(int(politeBound.count()))) {
        ADD_FAILURE() << "cannot start " << program.toStdString() << ": "
                      << m_process.errorString().toStdString();
        return false;
    }
    m_session = m_process.processId();
    return true;
}

void SessionProcess::end()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(int(politeBound.count()))) {
            m_process.kill();
            m_process.waitForFinished(int(politeBound.count()));
        }
    }
    // Clearing the id makes a second call return early instead of signalling a session that is
    // already gone.
    const qint64 sid = std::exchange(m_session, 0);
    if (sid <= 0) {
        return;
    }
    // What the process started and left behind: the same signals, to each by its id.
    for (const int signal : { SIGTERM, SIGKILL }) {
        // Read anew for each signal, so SIGKILL goes only to those that outlasted SIGTERM and its
        // five seconds.
        const QList<qint64> left = processesInSession(sid);
        for (const qint64 pid : left) {
            ::kill(pid_t(pid), signal);
        }
        if (waitUntil([sid] { return processesInSession(sid).isEmpty(); }, politeBound)) {
            return;
        }
    }
    ADD_FAILURE() << "processes of session " << sid << " outlived a hard end";
}

std::optional<QString> tryTool(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment, QString *failure, std::chrono::milliseconds bound)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    const QString line = (QStringList { program } + arguments).join(u' ');
    // Also false when the tool could not be started. The error text is taken before kill(), which
    // can change it.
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
        // Probing comes before the deadline check, so even a zero bound gets one probe, and a
        // change during the last sleep still counts.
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
