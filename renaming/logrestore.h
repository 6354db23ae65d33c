#pragma once

#include "platform/failure.h"
#include "platform/filesystem.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <vector>

namespace tarvolin {

// One line of the rename log, read back as written.
struct LogLine
{
    enum class Kind {
        Header, // one of the two header lines
        Row, // date, time and a full old path in their zones
        Damaged, // anything else: cut off, edited, or written by another program
    };

    qsizetype number = 0; // from 1
    Kind kind = Kind::Damaged;
    QByteArray text; // the line without its line end
    QByteArray path; // of a row: the full old path, decoded where it was written quoted
};

// The lines of a log. Every line ends with CR LF; a last line without one was cut off and counts
// as damaged. Empty lines are left out.
std::vector<LogLine> readLog(QByteArrayView log);

// One line of a log as readLog tells it: text with its line end, if any.
LogLine logLine(qsizetype number, QByteArrayView text);

// What became of a row, or would become of it.
enum class RestoreOutcome {
    Restored, // the file without blanks has its old name again
    AlreadyRestored, // the old name is there and the name without blanks is not
    RenamedSince, // the name without blanks is gone, but another spelling of it is there
    Missing, // neither the name without blanks nor another spelling of it is there
    OldNameTaken, // another entry has the old name
    Failed, // the folder could not be read, or the rename failed
    Damaged, // not a row the program writes, or a row of a name without blanks
    Untrusted, // a row no run could have written for the file there (distrust tells why)
};

// Why a row is not acted on although it reads as one.
enum class Distrust {
    None,
    NotAPathOfARun, // a "." or ".." among the path's folders
    ThroughALink, // the path leads through a symbolic link
    HiddenName, // the old name is a hidden one
    NotAFile, // the file without blanks is neither a regular file nor a folder: a link, a device
    TheLogItself,
};

struct RestoreStep
{
    LogLine line;
    QByteArray folder; // the old path's folder, ending with the separator
    QByteArray oldName;
    QByteArray blankFree; // the old name without blanks: the name the file got
    QByteArray nowNamed; // RenamedSince: the other spelling
    RestoreOutcome outcome = RestoreOutcome::Damaged;
    Failure failure; // Failed: why
    Distrust distrust = Distrust::None; // Untrusted: why
};

// Puts back the blanks that the log's rows record: the file named by a row's old path without
// blanks gets the old name again. Newest row first, as an undo goes, so that a name that several
// rows share goes back to the file that took it last. Never replaces an entry and touches nothing
// but these files; the log is only read, by parts from its end, so that memory stays the same
// for a log of any size. Acts only on a row a run could have written: an absolute path without
// "." or ".." folders, through no symbolic link, to a regular file that is not the log. In a
// probe nothing is renamed, and each step is reported as it would happen. report is called once
// for each line but the header lines, up to the moment the system asks the program to end.
// Fails where the log cannot be read.
Status restoreBlanks(
    const ReadFile &log, bool probe, const std::function<void(const RestoreStep &)> &report);

} // namespace tarvolin
