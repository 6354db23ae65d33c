#pragma once

#include "markedprocess.h"

#include <QProcess>
#include <QString>

#include <chrono>
#include <optional>

namespace tarvolin::e2e {

using namespace std::chrono_literals;

class Desktop;

// The built program with its window's library, copied into folder (which is then the program's
// own folder, where its log goes); returns the copy's path, or an empty text after reporting the
// failure.
QString copyProgramInto(const QString &folder);

// A program running on a desktop, started in a working folder of the test's choice, with the
// arguments given. Ended with everything it started, by process id, when it goes, unless it has
// ended already.
class Program
{
public:
    Program(const Desktop &desktop, const QString &executable, const QString &workingFolder,
        const QStringList &arguments = {});
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    bool started() const { return m_started; }
    bool running() { return m_program.process().state() != QProcess::NotRunning; }
    // Asks the program to end, as the system does when the session ends (SIGTERM).
    void terminate() { m_program.process().terminate(); }
    // Waits for the program to end by itself, for at most bound; its exit code once it has.
    std::optional<int> waitForEnd(std::chrono::milliseconds bound = 20s);
    // What the program wrote to its standard error, for a failure message.
    QString errors();

private:
    MarkedProcess m_program;
    QString m_errors;
    bool m_started = false;
};

} // namespace tarvolin::e2e
