#pragma once

#include <QByteArray>
#include <QString>

namespace tarvolin {

class Clock;
class RenameView;
struct WindowState;

// The file in the program's folder that records every file freed of blanks, so that the blanks
// can be put back by hand.
inline constexpr char logFileName[] = "Mit_Leerzeichen.log";

// The two header lines a new log starts with, line ends included.
QByteArray logHeader();

// Writes "Mit_Leerzeichen.log". Failures are reported to the user here and never reach the
// caller.
class RenameLog
{
public:
    RenameLog(WindowState &state, RenameView &view, const Clock &clock);

    // Full path of the log: programmpfad + "Mit_Leerzeichen.log".
    QByteArray path() const;

    // Appends the two header lines; called at start only when no log exists.
    void log_neu();
    // Appends one row for the file whose full old path is in datei.
    void logleerzeichen();

private:
    void write(const QByteArray &lines);

    WindowState &m_state;
    RenameView &m_view;
    const Clock &m_clock;
};

} // namespace tarvolin
