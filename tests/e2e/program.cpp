#include "program.h"

#include "desktop.h"
#include "markedprocess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tarvolin::e2e {

QString copyProgramInto(const QString &folder)
{
    const QString copy = QDir(folder).filePath(QStringLiteral("tarvolin"));
    // QFile::copy keeps the permissions, the executable bit among them.
    if (!QFile::copy(QStringLiteral(TARVOLIN_EXECUTABLE), copy)) {
        ADD_FAILURE() << "cannot copy " << TARVOLIN_EXECUTABLE << " to " << copy.toStdString();
        return {};
    }
    return copy;
}

Program::Program(const Desktop &desktop, const QString &executable, const QString &workingFolder,
    const QStringList &arguments)
{
    QProcess &process = m_program.process();
    process.setWorkingDirectory(workingFolder);
    desktop.runAsItsUser(process);
    process.setStandardOutputFile(QProcess::nullDevice());
    m_started = m_program.start(executable, arguments, desktop.environment());
}

std::optional<int> Program::waitForEnd(std::chrono::milliseconds bound)
{
    QProcess &process = m_program.process();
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
    m_errors += QString::fromLocal8Bit(m_program.process().readAllStandardError());
    return m_errors;
}

} // namespace tarvolin::e2e
