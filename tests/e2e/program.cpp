/*
 * Prepares a runnable copy of the program and drives one process of it on a given desktop. The
 * constructor sets up the QProcess inside the MarkedProcess and starts it through that wrapper, so
 * the mark is in its environment. Waiting and reading errors then work on that same QProcess.
 */
#include "program.h"

#include "desktop.h"
#include "markedprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tarvolin::e2e {

QString copyProgramInto(const QString &folder)
{
    const QString copy = QDir(folder).filePath(QStringLiteral("tarvolin"));
    // QFile::copy keeps the permissions, the executable bit among them. The window's library
    // goes beside the program, where the program looks for it.
    for (const QString &file :
        { QStringLiteral(TARVOLIN_EXECUTABLE), QStringLiteral(TARVOLIN_WINDOW_LIBRARY) }) {
        const QString to = QDir(folder).filePath(QFileInfo(file).fileName());
        if (!QFile::copy(file, to)) {
            ADD_FAILURE() << "cannot copy " << file.toStdString() << " to " << to.toStdString();
            return {};
        }
    }
    return copy;
}

Program::Program(const Desktop &desktop, const QString &executable, const QString &workingFolder,
    const QStringList &arguments)
{
    QProcess &process = m_program.process();
    process.setWorkingDirectory(workingFolder);
    desktop.runAsItsUser(process);
    // Only the output is discarded; standard error stays a pipe for errors() to read.
    process.setStandardOutputFile(QProcess::nullDevice());
    m_started = m_program.start(executable, arguments, desktop.environment());
}

std::optional<int> Program::waitForEnd(std::chrono::milliseconds bound)
{
    QProcess &process = m_program.process();
    // waitForFinished() also gives false for a process that has ended already, so that case must
    // not reach it.
    if (running() && !process.waitForFinished(int(bound.count()))) {
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    return process.exitCode();
}

QString Program::errors()
{
    // Reading drains the pipe, so the text is gathered here and a later call still returns the
    // earlier part.
    m_errors += QString::fromLocal8Bit(m_program.process().readAllStandardError());
    return m_errors;
}

} // namespace tarvolin::e2e
