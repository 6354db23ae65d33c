#include "program.h"

#include "desktop.h"
#include "sessionprocess.h"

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

Program::Program(const Desktop &desktop, const QString &executable, const QString &workingFolder)
{
    m_process.setProcessEnvironment(desktop.environment());
    m_process.setWorkingDirectory(workingFolder);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_started = startInOwnSession(m_process, executable, {});
}

Program::~Program()
{
    endWithItsSession(m_process);
}

std::optional<int> Program::waitForEnd(std::chrono::milliseconds bound)
{
    if (running() && !m_process.waitForFinished(int(bound.count()))) {
        return std::nullopt;
    }
    if (m_process.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    return m_process.exitCode();
}

QString Program::errors()
{
    m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_errors;
}

} // namespace tarvolin::e2e
