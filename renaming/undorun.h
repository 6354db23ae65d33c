#pragma once

#include "platform/failure.h"
#include "platform/journal.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace tarvolin {

// What became of a row of the journal, or would become of it.
enum class UndoOutcome {
    Undone, // the file has its old name again
    AlreadyBack, // the old name is there and the new one is not: undone already, or never done
    RenamedSince, // the new name is gone, but another spelling of it is there
    ReplacedSince, // another file has taken the new name since: not the one the run renamed
    Missing, // neither the new name nor another spelling of it is there
    OldNameTaken, // another entry has the old name (on a store that ignores case, any spelling)
    Failed, // the folder could not be read, or the rename failed
    Untrusted, // the folder now leads through a symbolic link, or the entry is neither file nor
               // folder
};

struct UndoStep
{
    JournalRow row;
    UndoOutcome outcome = UndoOutcome::Failed;
    QByteArray nowNamed; // RenamedSince: the other spelling
    Failure failure; // Failed: why
};

// What became of a page the run rewrote, or would become of it.
enum class PageUndoOutcome {
    Restored, // the page has its old content again
    AlreadyBack, // it has its old content: undone already, or the run never rewrote it
    ChangedSince, // it holds neither what the run gave it nor what it had: left as it is
    Missing, // it is gone
    Refused, // it is a link or has other names now, or its folder leads through a link
    Failed, // it could not be read or written
};

struct PageUndoStep
{
    JournalPage page;
    PageUndoOutcome outcome = PageUndoOutcome::Failed;
    Failure failure; // Failed: why
};

struct UndoCount
{
    qsizetype undone = 0;
    qsizetype skipped = 0; // AlreadyBack, RenamedSince, ReplacedSince
    // the others, and the rows of the journal that are not plausible, and the pages not put back
    // (but those back already)
    qsizetype refused = 0;
    qsizetype pagesRestored = 0;
    // What ended the undo before its oldest row: its own journal could not take a row.
    std::optional<Failure> stoppedBy;
};

// Gives every file that run renamed its old name again, newest row first, so that a chain of
// names unwinds in the order it was made, and then every page that run rewrote its old content
// again where it still holds what the run gave it (each replaced whole, as the run replaced it),
// newest first, found where the undone renames left it. Each folder is reached without following a
// link, and only the file the run renamed is renamed back: a file that is gone, was renamed since,
// another file that took its name since, or one whose old name is taken is left as it is and
// reported, and so is a page changed since. The undo writes a journal of its own, so that undoing
// it is the redo; in a probe nothing is changed and each step is reported as it would happen.
// report and reportPage are called for each row, up to the moment the system asks the program to
// end.
UndoCount undoRun(const JournalRun &run, bool probe,
    const std::function<void(const UndoStep &)> &report,
    const std::function<void(const PageUndoStep &)> &reportPage = {});

// The newest run kept whose renames were made in folder (absolute, ending with the separator),
// where there is one.
std::optional<JournalRun> newestRunIn(const QByteArray &folder);

class RenameView;

// The undo behind the window's undo key: asks whether to undo the newest run kept in folder (the
// folder shown), undoes it, shows the count in the progress label and lists the folder again.
// Files left as they were go into the failure list, with a notice of why.
void undoLastRunIn(const QByteArray &folder, RenameView &view);

} // namespace tarvolin
