#pragma once

#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarvolin {

class Clock;
class RenameView;
struct RunPlace;

// The file that records every file freed of blanks, so that the blanks can be put back by hand.
inline constexpr char logFileName[] = "Mit_Leerzeichen.log";

// The two header lines a new log starts with, line ends included.
QByteArray logHeader();

// The folder that holds the log, ending with the separator: the program's own folder where this
// user can write in it (a per-user or portable install) and it is not the system's software
// (/usr, a system-wide install, even for root); else the user's state folder for the
// program, $XDG_STATE_HOME/tarvolin/ or by default ~/.local/state/tarvolin/, created when
// missing. Where neither can be written, the program's folder, where the log then fails with its
// messages.
QByteArray logFolder(const QByteArray &programFolder);
// The log's folder for the program folder as found (programFolder()): the window and the
// terminal both take it from here, so that each finds the other's log. Where the program's folder
// is unknown, the user's state folder.
QByteArray logFolderFor(const Result<QByteArray> &programFolder);

// Writes "Mit_Leerzeichen.log". Failures are reported to the user here, and their Status tells
// the caller that the log misses what it was given.
class RenameLog
{
public:
    RenameLog(RunPlace &place, RenameView &view, const Clock &clock);

    // Full path of the log: programmpfad (the log's folder) + "Mit_Leerzeichen.log".
    QByteArray path() const;

    // Appends the two header lines; called at start only when no log exists.
    Status log_neu();
    // Appends one row for datei, a file's full old path, with the date and time of now. Written
    // before the rename, so that a run killed in between has the row of every file it renamed.
    Status logleerzeichen(const QByteArray &datei);
    // Takes the last row back, after its rename failed: only where it is still the log's last
    // line. A row that stays is harmless: the restore finds the old name there.
    void takeBackRow();

    // While a Session lives, the log stays open from one row to the next, so that a run opens it
    // once and not for every row. Each row still goes to the file under the log's name: one that
    // was deleted, replaced or moved away is opened anew. Closed when the session ends.
    class Session
    {
    public:
        explicit Session(RenameLog &log);
        ~Session();
        Session(const Session &) = delete;
        Session &operator=(const Session &) = delete;

    private:
        RenameLog &m_log;
    };

    // Date ("dd.mm.yyyy") and time ("hh:mm") of the last row.
    const QByteArray &datum() const { return m_datum; }
    const QByteArray &zeit() const { return m_zeit; }

private:
    Status write(const QByteArray &lines);
    Status append(const QByteArray &lines);

    RunPlace &m_place;
    RenameView &m_view;
    const Clock &m_clock;
    QByteArray m_datum;
    QByteArray m_zeit;
    std::optional<AppendFile> m_file;
    // What m_file was opened under.
    QByteArray m_fileFolder;
    QByteArray m_filePath;
    PathWatch m_watch;
    bool m_keepOpen = false;
};

} // namespace tarvolin
