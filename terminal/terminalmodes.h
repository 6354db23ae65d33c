#pragma once

#include "platform/journal.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <vector>

namespace tarvolin {

class Clock;
struct CommandLine;
struct Console;
struct Failure;

// Reports a folder or log that cannot be read, as the window does where the medium is gone;
// what says which. Returns the exit status for it.
int unreadable(Console &console, const QString &what, const QByteArray &path, Failure why);

// Whether the program's state folder is the user's alone (checkProgramStateFolder); where not,
// says so. A terminal mode that may rename does nothing then.
bool stateFolderIsTheUsers(Console &console);

// The run of the command line's mode over its folder, by the same core as "&Go !" in the window,
// logging into the log in programmpfad (the log's folder, as logFolder gives it); with probe only
// what it would do. Returns the exit status.
int renameInTerminal(
    const CommandLine &line, const Clock &clock, const QByteArray &programmpfad, Console &console);

// Puts back the blanks that the command line's log file records, or the log in programmpfad.
// Returns the exit status.
int restoreInTerminal(const CommandLine &line, const QByteArray &programmpfad, Console &console);

// Undoes the newest run kept, or the one the command line names; with probe only what it would
// do. Returns the exit status.
int undoInTerminal(const CommandLine &line, Console &console);

// Lists the runs kept, newest first, each with its number for --rückgängig. Returns the exit
// status.
int runsInTerminal(Console &console);
// The lines --läufe prints for runs, newest first: a head and one row a run, the columns lined
// up, dates and times as German writes them, the folders last as they are of any length.
QByteArrayList runTable(const std::vector<JournalRun> &runs);

// Lists the references of the pages of the site in the command line's folder that do not find
// their file, and with a mode what a run of it over that folder mends and breaks. Changes
// nothing. Returns the exit status: done where every reference finds its file.
int linksInTerminal(const CommandLine &line, Console &console);

} // namespace tarvolin
