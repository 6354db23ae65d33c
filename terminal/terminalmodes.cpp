/*
 * Runs the terminal's modes: renaming the files of one folder, putting names back from the log,
 * listing and undoing earlier runs, and checking a site's references. Each mode resolves its
 * input, hands the work to the platform and renaming code, turns every outcome into a printed
 * line, and ends with a summary and an exit code. exitUsage means the input or the state folder
 * could not be used, exitRefused that something was refused, left without a file or stopped,
 * exitDone that nothing was. In a rename, the site's references are read before the run, given its
 * renames after it, then mended if asked, and only then told. The list of runs and the undo share
 * one numbering, the order of recentRuns().
 */
#include "terminalmodes.h"

#include "commandline.h"
#include "renametree.h"
#include "runlinks.h"
#include "terminalview.h"

#include "links/linkforecast.h"
#include "platform/filesystem.h"
#include "platform/journal.h"
#include "platform/listing.h"
#include "platform/nativename.h"
#include "platform/systemend.h"
#include "platform/walktree.h"
#include "renaming/logrestore.h"
#include "renaming/numbertext.h"
#include "renaming/preview.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/runplace.h"
#include "renaming/undorun.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <set>

namespace tarvolin {
namespace {

void printLine(LineOutput &to, const QString &text)
{
    to.writeLine(text.toUtf8());
}

// Said wherever reading, mending or listing the references ends early because the system asked the
// program to end; the exit code is then exitRefused, as the counts would be incomplete.
const QString linksStopped = QStringLiteral("Abgebrochen, die Verweise sind nicht alle geprüft.");
const QString noSite
    = QStringLiteral("Der Ordner gehört zu keiner Website (kein Ordner mit "
                     "index.html bis drei Ebenen darüber): keine Seite angepasst.");

// What the run would do, told as the run tells it, by the prediction the window's preview shows;
// and what it does to the references of the site the folder belongs to.
int probe(const CommandLine &line, const QByteArray &folder, Console &console)
{
    // The preview comes first, so that an unreadable folder is reported before the site around it
    // is searched for pages.
    Result<Preview> preview = previewFolder(folder, line.mode);
    if (!preview) {
        return unreadable(
            console, QStringLiteral("Ordner nicht lesbar"), folder, preview.failure());
    }
    Result<std::optional<RunLinks>> links = RunLinks::read(folder, console);
    // Only a stopped reading ends the probe. After another failure links holds no value and the
    // forecast of the names is still told, just without the references.
    if (!links && reasonOf(links.failure()) == FailureReason::Stopped) {
        printLine(console.out, linksStopped);
        return exitRefused;
    }
    // The run first tidies what a run cut short left behind.
    tellLeftOvers(preview->leftOvers, console);
    const qsizetype total = qsizetype(preview->files.size());
    TerminalView view(preview->files, line.mode, true, console);
    const Foretold told = foretellInTerminal(preview->files, preview->forecasts, line.mode, view);
    bool mended = true;
    if (links && *links) {
        (*links)->add(folder, preview->files, preview->forecasts);
        // Mending has to come before tell(), which counts the references of a page mend() took as
        // mended. Without a journal and with probe set, mend() only works out what would be
        // rewritten.
        if (line.mendLinks) {
            const std::optional<bool> all = (*links)->mend(console, nullptr, true);
            if (!all) {
                printLine(console.out, linksStopped);
                return exitRefused;
            }
            mended = *all;
        }
        (*links)->tell(console, true);
    } else if (line.mendLinks) {
        printLine(console.out, noSite);
    }
    printLine(console.out,
        QStringLiteral("Probe, nichts wurde geändert. Zu bearbeiten:")
            + numberText(told.progress, u" von ") + QString::number(total));
    // One file that would be refused, or one page that could not be mended, is enough for
    // exitRefused, so a script can test a run with the probe first.
    return told.refused > 0 || !mended ? exitRefused : exitDone;
}

} // namespace

// Reports a folder or log that can't be read, and returns exitUsage so that a caller can end with
// "return unreadable(...)". The failure is taken by value because its site is changed for the
// wording.
int unreadable(Console &console, const QString &what, const QByteArray &path, Failure why)
{
    // A folder or a log: a name too long is its path's.
    if (why.site == FailureSite::Step) {
        why.site = FailureSite::Path;
    }
    // What was printed so far goes out first; otherwise, with both streams on one terminal, the
    // error could appear before lines that were written earlier.
    console.out.flush();
    if (why.kind == FailureKind::DeviceUnavailable) {
        console.err.write(
            boxLine(QString(), QStringLiteral("Kein Zugriff auf Datenträger möglich!")) + '\n');
    }
    // A path that does not exist gets its own short sentence, since here it is mostly a mistyped
    // argument; the other failures are worded by failureText().
    console.err.write("tarvolin: " + what.toUtf8() + ": " + shownName(path) + ": "
        + (reasonOf(why) == FailureReason::NotFound ? QStringLiteral("Gibt es nicht.")
                                                    : failureText(why))
              .toUtf8()
        + '\n');
    return exitUsage;
}

// Checks the program's state folder and says on the error stream why it is refused. The modes that
// rename, restore, list or undo call it before anything else and end with exitUsage on false; the
// link check, which renames and writes nothing, does without it.
bool stateFolderIsTheUsers(Console &console)
{
    if (checkProgramStateFolder()) {
        return true;
    }
    console.out.flush();
    console.err.write("tarvolin: " + stateFolderRefusal().toUtf8() + '\n');
    return false;
}

// Renames the files of one folder. The order matters: tidy, list, make sure a question can be
// answered, read the site, run, and then mend and tell the references. With line.probe it hands
// over to probe() before the first step that changes the folder.
int renameInTerminal(
    const CommandLine &line, const Clock &clock, const QByteArray &programmpfad, Console &console)
{
    if (!stateFolderIsTheUsers(console)) {
        return exitUsage;
    }
    const Result<QByteArray> folder = absoluteFolder(line.path);
    if (!folder) {
        return unreadable(
            console, QStringLiteral("Ordner nicht lesbar"), line.path, folder.failure());
    }
    if (line.probe) {
        return probe(line, *folder, console);
    }
    // Done before the listing, so that the run works on the folder as it is after tidying and no
    // listed name disappears under it.
    tidyLeftOversIn(*folder);
    Result<std::vector<QByteArray>> files = listFiles(*folder);
    if (!files) {
        return unreadable(console, QStringLiteral("Ordner nicht lesbar"), *folder, files.failure());
    }
    // A mode that asks needs either the answer given in advance or a terminal to give it on. This
    // is settled before the log or a file is touched; otherwise the run would wait on input that
    // may never hold an answer.
    if (asksAndLogs(line.mode) && !line.yes && !console.inIsTerminal) {
        console.err.write("tarvolin: Vor dem Entfernen der Leerzeichen fragt Tarvolin nach. Ohne "
                          "Terminal zum Antworten geben Sie --ja an.\n");
        return exitUsage;
    }
    // The site's pages as they are before the run, for what it does to their references.
    Result<std::optional<RunLinks>> links = RunLinks::read(*folder, console);
    if (!links && reasonOf(links.failure()) == FailureReason::Stopped) {
        printLine(console.out, linksStopped);
        return exitRefused;
    }
    // Taken now because the list itself is moved into the view on the next line; files must not be
    // read after that.
    const qsizetype total = qsizetype(files->size());
    TerminalView view(std::move(*files), line.mode, line.yes, console);
    if (links && *links) {
        // The old and new names are needed after the run to work out the references, and only
        // where there is a site. view.renames() is read below under the same condition.
        view.keepRenames();
    }

    RunPlace place;
    place.programmpfad = programmpfad;
    place.pfad = *folder;
    RenameLog log(place, view, clock);
    // A new log is begun only where the mode writes one and none exists at its path; an existing
    // log is kept. In the other cases header is an empty Status, which counts as success in the
    // exit code. A failure here does not stop the run, but it does make the result exitRefused.
    const Status header
        = asksAndLogs(line.mode) && !fileExists(log.path()) ? log.log_neu() : Status();
    // The pages mended go into the run's journal, so that its undo puts them back too.
    RunJournal journal(journalMode(line.mode));
    // The run holds references to place, view, log and journal, so they are declared before it.
    // The journal also has to outlive the run, because mend() below writes the pages' old content
    // into the same one.
    RenameRun renaming(place, view, log, &journal);
    renaming.run();
    // Asked before the results are looked at: a run cut short says how far it got and leaves the
    // references alone, so no page is mended for a run that is only half done.
    if (systemEndRequested()) {
        printLine(console.out,
            QStringLiteral("Abgebrochen, die Dateien danach sind nicht bearbeitet. Bearbeitet:")
                + view.progress() + QString::number(total));
        return exitRefused;
    }
    if (renaming.results().antwort == answerNo) {
        printLine(console.out, QStringLiteral("Abgebrochen, keine Datei wurde umbenannt."));
        return exitRefused;
    }
    bool mended = true;
    if (links && *links) {
        // The renames the run made are handed over, not those foretold: a file that was refused
        // keeps its name, and references to it must not be rewritten.
        for (const auto &[oldName, newName] : view.renames()) {
            (*links)->renamed(*folder, oldName, newName);
        }
        if (line.mendLinks) {
            // Before tell(), for the same reason as in the probe. No value means the system asked
            // the program to end, and then no summary follows.
            const std::optional<bool> all = (*links)->mend(console, &journal, false);
            if (!all) {
                printLine(console.out, linksStopped);
                return exitRefused;
            }
            mended = *all;
        }
        (*links)->tell(console, false);
    } else if (line.mendLinks) {
        printLine(console.out, noSite);
    }
    printLine(
        console.out, QStringLiteral("bearbeitet:") + view.progress() + QString::number(total));
    // Success takes all three: the log's header was written or not needed, the run is complete,
    // and each page that needed mending was rewritten. mended stays true where mending was not
    // asked for or there is no site.
    return header && renaming.results().complete() && mended ? exitDone : exitRefused;
}

namespace {

// Why a row that reads as one was left alone.
QByteArray distrustText(Distrust distrust)
{
    // There is no default, so a compiler that warns about unhandled enumerators points here when a
    // reason is added. None falls through to the empty text; the caller asks only for rows with
    // the outcome Untrusted.
    switch (distrust) {
    case Distrust::NotAPathOfARun:
        return "\".\" oder \"..\" im Pfad, so schreibt Tarvolin keine Zeile";
    case Distrust::ThroughALink:
        return "der Pfad führt über eine Verknüpfung";
    case Distrust::HiddenName:
        return "ein versteckter Name, so schreibt Tarvolin keine Zeile";
    case Distrust::NotAFile:
        return "der Name ohne Leerzeichen ist weder eine gewöhnliche Datei noch ein Ordner";
    case Distrust::TheLogItself:
        return "das ist das Logbuch selbst";
    case Distrust::None:
        break;
    }
    return {};
}

} // namespace

int restoreInTerminal(const CommandLine &line, const QByteArray &programmpfad, Console &console)
{
    // A restore may take steps that need the record of unfinished steps.
    if (!stateFolderIsTheUsers(console)) {
        return exitUsage;
    }
    // The two parts are joined as they are, so the separator has to be in one of them already. A
    // path on the command line replaces the whole, not just the folder.
    const QByteArray logPath = line.path.isEmpty() ? programmpfad + logFileName : line.path;
    const Result<ReadFile> log = ReadFile::open(logPath);
    if (!log) {
        const Failure why = log.failure();
        QString refused;
        // Only the reasons that need more explanation get a text here. The default leaves refused
        // empty, which sends the failure on to unreadable(); the exit code is exitUsage either
        // way.
        switch (reasonOf(why)) {
        case FailureReason::NotAFile:
            refused = QStringLiteral("Das ist keine gewöhnliche Datei.");
            break;
        case FailureReason::Untrusted:
            refused = QStringLiteral("In diesem Ordner dürfen auch andere schreiben, und das "
                                     "Logbuch ist eine Verknüpfung, gehört nicht Ihnen oder darf "
                                     "von anderen geändert werden.");
            break;
        case FailureReason::OwnerUnknown:
            refused = QStringLiteral("In diesem Ordner dürfen auch andere schreiben, und wem das "
                                     "Logbuch gehört und wer es ändern darf, lässt sich auf diesem "
                                     "Datenträger nicht prüfen.");
            break;
        default:
            break;
        }
        if (!refused.isEmpty()) {
            console.err.write("tarvolin: Logbuch nicht lesbar: " + shownName(logPath) + ": "
                + refused.toUtf8() + '\n');
            return exitUsage;
        }
        return unreadable(console, QStringLiteral("Logbuch nicht lesbar"), logPath, why);
    }
    if (line.probe) {
        printLine(console.out, QStringLiteral("Probe, nichts wird geändert."));
    }
    qsizetype restored = 0;
    qsizetype skipped = 0;
    qsizetype refused = 0;
    // The callback is told of one step at a time, prints one line for it and adds it to exactly
    // one of the three counts. In a probe the same lines and counts come out, with line.probe
    // telling restoreBlanks to change nothing.
    const Status read = restoreBlanks(*log, line.probe, [&](const RestoreStep &step) {
        QByteArray text = "Zeile " + QByteArray::number(step.line.number) + ": ";
        const QByteArray oldPath = shownName(step.folder + step.oldName);
        switch (step.outcome) {
        case RestoreOutcome::Restored:
            ++restored;
            text += shownName(step.folder + step.blankFree) + " -> " + shownName(step.oldName);
            break;
        case RestoreOutcome::AlreadyRestored:
            ++skipped;
            text += "übersprungen, schon wiederhergestellt: " + oldPath;
            break;
        case RestoreOutcome::RenamedSince:
            ++skipped;
            text += "übersprungen, seitdem umbenannt in " + shownName(step.nowNamed) + ": "
                + oldPath;
            break;
        case RestoreOutcome::Missing:
            ++refused;
            text += "nicht wiederhergestellt, " + shownName(step.blankFree)
                + " gibt es nicht mehr: " + oldPath;
            break;
        case RestoreOutcome::OldNameTaken:
            ++refused;
            text += "nicht wiederhergestellt, der alte Name ist schon vergeben: " + oldPath;
            break;
        case RestoreOutcome::Failed:
            ++refused;
            text += "nicht wiederhergestellt, " + failureText(step.failure, step.oldName).toUtf8()
                + ": " + oldPath;
            break;
        // Two cases share this outcome. A line that reads as a row but whose name has no blanks is
        // shown by its path; for a line that is no row there is no path to show, so its own text
        // is printed.
        case RestoreOutcome::Damaged:
            ++refused;
            text += step.line.kind == LogLine::Kind::Row
                ? "nichts getan, der Name hat keine Leerzeichen: " + oldPath
                : "nichts getan, keine Zeile von Tarvolin: " + shownName(step.line.text);
            break;
        case RestoreOutcome::Untrusted:
            ++refused;
            text += "nichts getan, " + distrustText(step.distrust) + ": " + oldPath;
            break;
        }
        console.out.writeLine(text);
    });
    // The log failed while being read. Lines already printed stand, but no totals follow, as they
    // would look like those of the whole log.
    if (!read) {
        return unreadable(console, QStringLiteral("Logbuch nicht lesbar"), logPath, read.failure());
    }
    if (systemEndRequested()) {
        printLine(
            console.out, QStringLiteral("Abgebrochen, die älteren Zeilen sind nicht bearbeitet."));
        // Counts the stop itself as one thing not done, so that the exit code tells of it. With 3
        // names restored, none refused and then a stop, the summary says 3 restored and 1 not
        // restored, and the result is exitRefused.
        ++refused;
    }
    printLine(console.out,
        (line.probe ? QStringLiteral("Probe, nichts wurde geändert. Wiederherzustellen: ")
                    : QStringLiteral("Wiederhergestellt: "))
            + germanNumber(restored) + QStringLiteral(", übersprungen: ") + germanNumber(skipped)
            + QStringLiteral(", nicht wiederhergestellt: ") + germanNumber(refused));
    return refused > 0 ? exitRefused : exitDone;
}

namespace {

// The folders of a run as a list shows them: the outermost (a tree's own folder), and how many
// more.
QByteArray runFolders(const JournalRun &run)
{
    // A set, so that several pages mended in one folder count as one folder. Folders the run also
    // renamed in are left out, because run.folderCount() holds them already and they would count
    // twice.
    std::set<QByteArray> pageFolders;
    for (const JournalPage &page : run.pages) {
        if (!run.renamedIn(page.folder)) {
            pageFolders.insert(page.folder);
        }
    }
    if (run.empty() && pageFolders.empty()) {
        return "-";
    }
    // The shortest path stands for the outermost folder: a folder's path is shorter than that of
    // anything below it. A page's folder takes the place only if it is strictly shorter, or if the
    // run renamed nothing and so has no folder of its own.
    QByteArray outermost = run.outermostFolder();
    for (const QByteArray &folder : pageFolders) {
        if (outermost.isEmpty() || folder.size() < outermost.size()) {
            outermost = folder;
        }
    }
    // The one shown is taken off the total. With 2 folders renamed in and 1 more that only had
    // pages mended, 2 + 1 - 1 gives "und 2 weitere"; with a single folder the result is 0 and only
    // its name is shown.
    const qsizetype others = run.folderCount() + qsizetype(pageFolders.size()) - 1;
    return others > 0 ? shownName(outermost) + " und " + germanNumber(others).toUtf8() + " weitere"
                      : shownName(outermost);
}

// An undo is shown with the id of the run it undoes; runTable() prefers that run's number where it
// is in the list.
QByteArray runMode(const JournalRun &run)
{
    return run.undoes.isEmpty() ? run.mode : run.mode + " von " + run.undoes;
}

} // namespace

int runsInTerminal(Console &console)
{
    if (!stateFolderIsTheUsers(console)) {
        return exitUsage;
    }
    const std::vector<JournalRun> runs = recentRuns();
    if (runs.empty()) {
        printLine(console.out, QStringLiteral("Keine Läufe."));
        return exitDone;
    }
    for (const QByteArray &row : runTable(runs)) {
        console.out.writeLine(row);
    }
    return exitDone;
}

// Builds the list in two passes: first all cells as text, then the widths, then the padded lines.
// Row 0 of cells is the heading, so row r belongs to runs[r - 1].
QByteArrayList runTable(const std::vector<JournalRun> &runs)
{
    // Every column but the folders, as text: the widths count characters, not bytes.
    std::vector<QStringList> cells { { QStringLiteral("Nr."), QStringLiteral("Datum"),
        QStringLiteral("Zeit"), QStringLiteral("Dateien"), QStringLiteral("Art"),
        QStringLiteral("Lauf") } };
    // The number shown is the index plus one, the same number undoInTerminal() turns back into an
    // index. Both rely on recentRuns() giving the runs in the same order.
    for (size_t k = 0; k < runs.size(); ++k) {
        const JournalRun &run = runs[k];
        // An undo names the run it undoes by its number where that is in the list too.
        const auto undone = std::find_if(runs.begin(), runs.end(), [&](const JournalRun &other) {
            return !run.undoes.isEmpty() && other.id == run.undoes;
        });
        // Three cases: an undo whose run is listed names it by number, so one found at index 4
        // reads "von Nr. 5"; an undo whose run is no longer listed names it by id; any other run
        // shows its mode alone. For the last, undoes is empty, the search matches nothing and
        // runMode() adds nothing.
        const QString mode = undone == runs.end() ? QString::fromUtf8(runMode(run))
                                                  : QString::fromUtf8(run.mode)
                + QStringLiteral(" von Nr. ") + germanNumber(undone - runs.begin() + 1);
        cells.push_back(
            { germanNumber(qint64(k + 1)), germanDate(run.date), QString::fromUtf8(run.time),
                germanNumber(qint64(run.size())), mode, QString::fromUtf8(run.id) });
    }
    // One width for each heading. Each row must have as many cells as the heading, or the index
    // below would run past the end.
    std::vector<qsizetype> widths(cells.front().size(), 0);
    for (const QStringList &row : cells) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            widths[size_t(c)] = std::max(widths[size_t(c)], row[c].size());
        }
    }
    // The counts stand to the right, so that their places line up.
    constexpr qsizetype numberColumn = 0;
    // Positions in the rows built above, counted from 0. If a column is added or moved there,
    // these have to follow.
    constexpr qsizetype filesColumn = 3;
    QByteArrayList lines;
    for (size_t r = 0; r < cells.size(); ++r) {
        QString line;
        for (qsizetype c = 0; c < cells[r].size(); ++c) {
            const QString &cell = cells[r][c];
            // The heading stays to the left even over the columns of counts.
            const bool right = r > 0 && (c == numberColumn || c == filesColumn);
            line += right ? cell.rightJustified(widths[size_t(c)])
                          : cell.leftJustified(widths[size_t(c)]);
            line += QStringLiteral("  ");
        }
        // The folders come last and are not padded: they can be of any length, and nothing follows
        // that would have to line up.
        lines << line.toUtf8() + (r == 0 ? QByteArray("Ordner") : runFolders(runs[r - 1]));
    }
    return lines;
}

// Undoes one run, chosen by number, by id or, without an argument, the first in the list. It
// prints which run it is, then a line for each step, then the totals. A probe takes the same way
// through undoRun() with nothing changed.
int undoInTerminal(const CommandLine &line, Console &console)
{
    if (!stateFolderIsTheUsers(console)) {
        return exitUsage;
    }
    std::optional<JournalRun> run;
    if (line.path.isEmpty()) {
        std::vector<JournalRun> runs = recentRuns();
        if (!runs.empty()) {
            run = std::move(runs.front());
        }
    } else {
        bool isNumber = false;
        const qsizetype number = line.path.toLongLong(&isNumber);
        // Up to five characters that form a number from 1 are a place in the list: "12" takes
        // runs[11]. Anything else, such as "0" or the six characters of "100000", is read as a
        // run's id. A number past the end of the list leaves run empty and is reported below as a
        // run that does not exist.
        if (isNumber && number >= 1 && line.path.size() < 6) {
            std::vector<JournalRun> runs = recentRuns();
            if (number <= qsizetype(runs.size())) {
                run = std::move(runs[size_t(number - 1)]);
            }
        } else {
            Result<JournalRun> read = readJournal(line.path);
            // Only a journal that is refused gets its own message. After any other failure run
            // stays empty, and the general message below is printed.
            if (!read && reasonOf(read.failure()) == FailureReason::Untrusted) {
                console.err.write(
                    (QStringLiteral("tarvolin: Lauf nicht lesbar: ") + displayName(line.path)
                        + QStringLiteral(": Das Protokoll ist keine gewöhnliche Datei, eine "
                                         "Verknüpfung, gehört nicht Ihnen oder darf von anderen "
                                         "geändert werden.\n"))
                        .toUtf8());
                return exitUsage;
            }
            if (read) {
                run = std::move(read).value();
            }
        }
    }
    if (!run) {
        console.err.write(
            (line.path.isEmpty() ? QStringLiteral(
                 "tarvolin: Es gibt keinen Lauf, der sich rückgängig machen lässt.\n")
                                 : QStringLiteral("tarvolin: Einen Lauf ") + displayName(line.path)
                        + QStringLiteral(" gibt es nicht (tarvolin --läufe nennt sie).\n"))
                .toUtf8());
        return exitUsage;
    }
    console.out.writeLine((line.probe ? QByteArray("Probe, nichts wird geändert. ") : QByteArray())
        + "Lauf " + run->id + ": " + runMode(*run) + ", " + germanDate(run->date).toUtf8() + ' '
        + run->time + ", " + runFolders(*run));
    // The first callback words the renames, the second the pages. Unlike in the restore, neither
    // counts: the totals come from what undoRun() returns, so an outcome added to a switch here
    // needs no counter.
    const UndoCount count = undoRun(
        *run, line.probe,
        [&](const UndoStep &step) {
            const QByteArray newPath = shownName(step.row.folder + step.row.newName);
            QByteArray text;
            switch (step.outcome) {
            case UndoOutcome::Undone:
                text = newPath + " -> " + shownName(step.row.oldName);
                break;
            case UndoOutcome::AlreadyBack:
                text = "übersprungen, schon unter dem alten Namen: "
                    + shownName(step.row.folder + step.row.oldName);
                break;
            case UndoOutcome::RenamedSince:
                text = "übersprungen, seitdem umbenannt in " + shownName(step.nowNamed) + ": "
                    + newPath;
                break;
            case UndoOutcome::ReplacedSince:
                text = "übersprungen, den Namen hat seitdem eine andere Datei: " + newPath;
                break;
            case UndoOutcome::Missing:
                text = "nicht rückgängig gemacht, die Datei gibt es nicht mehr: " + newPath;
                break;
            case UndoOutcome::OldNameTaken:
                text = "nicht rückgängig gemacht, der alte Name " + shownName(step.row.oldName)
                    + " ist schon vergeben: " + newPath;
                break;
            case UndoOutcome::Failed:
                text = "nicht rückgängig gemacht, "
                    + failureText(step.failure, step.row.oldName).toUtf8() + ": " + newPath;
                break;
            case UndoOutcome::Untrusted:
                text
                    = "nichts getan, der Ordner führt nun über eine Verknüpfung, oder der Name ist "
                      "weder Datei noch Ordner: "
                    + newPath;
                break;
            }
            console.out.writeLine(text);
        },
        [&](const PageUndoStep &step) {
            const QByteArray page = shownName(step.page.folder + step.page.name);
            QByteArray text;
            switch (step.outcome) {
            case PageUndoOutcome::Restored:
                text = page + ": Verweise wie vor dem Lauf";
                break;
            case PageUndoOutcome::AlreadyBack:
                text = "übersprungen, die Seite hat schon ihre Verweise von vorher: " + page;
                break;
            case PageUndoOutcome::ChangedSince:
                text = "nicht rückgängig gemacht, die Seite wurde seitdem geändert: " + page;
                break;
            case PageUndoOutcome::Missing:
                text = "nicht rückgängig gemacht, die Seite gibt es nicht mehr: " + page;
                break;
            case PageUndoOutcome::Refused:
                text = "nichts getan, die Seite ist nun eine Verknüpfung oder hat weitere Namen, "
                       "oder "
                       "ihr Ordner führt über eine Verknüpfung: "
                    + page;
                break;
            case PageUndoOutcome::Failed:
                text = "nicht rückgängig gemacht, " + failureText(step.failure).toUtf8() + ": "
                    + page;
                break;
            }
            console.out.writeLine(text);
        });
    // A copy, because a stop asked for by the system is added to it below, as in the restore, to
    // make the exit code exitRefused.
    qsizetype refused = count.refused;
    if (count.stoppedBy) {
        printLine(console.out,
            QStringLiteral("Abgebrochen, die älteren Zeilen sind nicht bearbeitet: ")
                + failureText(*count.stoppedBy));
    }
    if (systemEndRequested()) {
        printLine(
            console.out, QStringLiteral("Abgebrochen, die älteren Zeilen sind nicht bearbeitet."));
        ++refused;
    }
    if (run->implausible > 0) {
        printLine(console.out,
            QStringLiteral("Nichts getan bei ") + germanNumber(run->implausible)
                + QStringLiteral(" Zeilen, die kein Lauf von Tarvolin geschrieben haben kann"));
    }
    // The part about pages is left out for a run that mended none, so that its summary speaks only
    // of files.
    printLine(console.out,
        (line.probe ? QStringLiteral("Probe, nichts wurde geändert. Rückgängig zu machen: ")
                    : QStringLiteral("Rückgängig gemacht: "))
            + germanNumber(count.undone) + QStringLiteral(", übersprungen: ")
            + germanNumber(count.skipped) + QStringLiteral(", nicht rückgängig gemacht: ")
            + germanNumber(refused)
            + (count.pagesRestored > 0 || !run->pages.empty()
                    ? (line.probe ? QStringLiteral(", Seiten zurückzusetzen: ")
                                  : QStringLiteral(", Seiten zurückgesetzt: "))
                        + germanNumber(count.pagesRestored)
                    : QString()));
    return refused > 0 ? exitRefused : exitDone;
}

namespace {

// What the run of the command line's mode over folder (and with subfolders the folders below it,
// with folder names theirs too) would rename, into links.
Status foretellFor(const CommandLine &line, const QByteArray &folder, RunLinks &links)
{
    // Without folders below or folder names, the folder is forecast just as the probe of a rename
    // does it, and only here does an unreadable folder come back as this preview's failure.
    // Otherwise the tree is walked and each folder is added on its own.
    if (!line.subfolders && !line.folderNames) {
        const Result<Preview> preview = previewFolder(folder, line.mode);
        if (!preview) {
            return preview.failure();
        }
        links.add(folder, preview->files, preview->forecasts);
        return {};
    }
    return walkTree(folder, [&](const WalkedFolder &walked) {
        // Ending the walk is not a failure in itself, so the caller asks systemEndRequested()
        // again before it uses the forecast.
        if (systemEndRequested()) {
            return false;
        }
        // A folder that could not be read has no names to forecast; it is passed over and the walk
        // goes on.
        if (walked.failure) {
            return true;
        }
        // As the tree's run takes them: the files, and with folder names the subfolders.
        std::vector<QByteArray> names = walked.files;
        // Names the run does not change but which are taken all the same: the forecast needs them
        // to see that a new name is already in use. Subfolders belong to one list or the other,
        // renamed with folder names, merely in the way without.
        std::vector<QByteArray> others = walked.others;
        others.insert(others.end(), walked.unentered.begin(), walked.unentered.end());
        std::vector<QByteArray> &withFolders = line.folderNames ? names : others;
        withFolders.insert(withFolders.end(), walked.folders.begin(), walked.folders.end());
        const QByteArray pfad = folder + walked.path;
        if (const Result<FolderState> state = folderState(pfad, names, others)) {
            links.add(pfad, names, forecast(line.mode, names, *state));
        }
        // With folder names alone the walk goes no deeper than the starting folder: the names of
        // its subfolders are taken in, but not what they hold.
        return line.subfolders;
    });
}

} // namespace

// Lists the references of a site that find no file and, if a mode was given, what a run in that
// mode would do to them. Nothing is renamed or written.
int linksInTerminal(const CommandLine &line, Console &console)
{
    const Result<QByteArray> folder = absoluteFolder(line.path);
    if (!folder) {
        return unreadable(
            console, QStringLiteral("Ordner nicht lesbar"), line.path, folder.failure());
    }
    Result<RunLinks> links = RunLinks::readAsRoot(*folder);
    if (!links && reasonOf(links.failure()) == FailureReason::Stopped) {
        printLine(console.out, linksStopped);
        return exitRefused;
    }
    if (!links) {
        return unreadable(console, QStringLiteral("Ordner nicht lesbar"), *folder, links.failure());
    }
    if (line.modeGiven) {
        if (const Status foretold = foretellFor(line, *folder, *links); !foretold) {
            return unreadable(
                console, QStringLiteral("Ordner nicht lesbar"), *folder, foretold.failure());
        }
        if (systemEndRequested()) {
            printLine(console.out, linksStopped);
            return exitRefused;
        }
    }
    const SiteLinks &site = links->site();
    // Must come after foretellFor(), since it reflects the renames taken in so far. The fates
    // stand in the order of site.links, so fates[k] belongs to site.links[k].
    const std::vector<LinkFate> fates = links->fates();
    for (const UnreadPage &page : site.unread) {
        console.out.writeLine(shownName(page.page) + ": nicht gelesen, "
            + (page.why == Unread::Failed ? failureText(page.failure) : unreadText(page)).toUtf8());
    }
    qsizetype without = 0;
    std::array<qsizetype, linkFateCount> counts {};
    // Asks about a stop at references 0, 4096, 8192 and so on, which keeps the check cheap and
    // still catches a request that came in before the first line.
    for (size_t k = 0; k < site.links.size(); ++k) {
        // A site with a great many references that miss prints for a while.
        if (k % 4096 == 0 && systemEndRequested()) {
            printLine(console.out, linksStopped);
            return exitRefused;
        }
        const SiteLink &link = site.links[k];
        const Lookup &now = site.now(link);
        QByteArray text;
        switch (now.finding) {
        // No text means nothing to report: a reference that was not checked is not counted as
        // missing its file.
        case Finding::Found:
        case Finding::Unchecked:
            break;
        case Finding::Elsewhere:
            text = "findet keine Datei, sie heißt „" + shownName(now.nearName) + "“"
                + (now.otherUnicodeForm ? " (in anderer Unicode-Form)" : "");
            break;
        case Finding::Missing:
            text = "findet keine Datei, und nichts Ähnliches ist da";
            break;
        }
        if (!text.isEmpty()) {
            // Counted before the fate is appended below. Otherwise a reference that finds its file
            // now and would lose it in the run would count as being without a file already.
            ++without;
        }
        if (line.modeGiven) {
            // The fate is added to what holds now: one that misses reads "findet keine Datei ...;
            // passt danach", one that is found now and would break reads only "passt danach nicht
            // mehr". Other fates are counted but add no text, so a reference that is and stays
            // found prints no line.
            const LinkFate fate = fates[k];
            ++counts[size_t(fate)];
            if (fate == LinkFate::Mended || fate == LinkFate::Broken) {
                text += QByteArray(text.isEmpty() ? "" : "; ")
                    + (fate == LinkFate::Mended ? "passt danach" : "passt danach nicht mehr");
            }
        }
        if (!text.isEmpty()) {
            console.out.writeLine(shownName(site.page(link)) + ':' + QByteArray::number(link.line)
                + ": „" + shownName(site.written(link)) + "“ " + text);
        }
    }
    // The count of unread pages fills its own %1 before it is joined on, so it can't get mixed up
    // with the three numbers of the first text.
    printLine(console.out,
        QStringLiteral("Seiten: %1, Verweise: %2, ohne Datei: %3")
                .arg(germanNumber(qint64(site.pages)))
                .arg(germanNumber(qint64(site.links.size())))
                .arg(germanNumber(qint64(without)))
            + (site.unread.empty() ? QString()
                                   : QStringLiteral(", nicht gelesen: %1")
                                         .arg(germanNumber(qint64(site.unread.size())))));
    // Without a mode the present state decides; with one, the state after the run. If 5 references
    // miss their file and the run would mend all 5, this check alone gives exitRefused, but with
    // the mode given the result is exitDone, provided nothing breaks and every page was read.
    if (!line.modeGiven) {
        return without > 0 || !site.unread.empty() ? exitRefused : exitDone;
    }
    printLine(console.out,
        QStringLiteral("Probe, nichts wurde geändert. Danach repariert: %1, kaputt: %2, "
                       "weiter ohne Datei: %3")
            .arg(germanNumber(qint64(counts[size_t(LinkFate::Mended)])))
            .arg(germanNumber(qint64(counts[size_t(LinkFate::Broken)])))
            .arg(germanNumber(qint64(counts[size_t(LinkFate::Missing)]))));
    // Some reference would find no file after the run, or what the pages not read hold is not
    // known.
    return counts[size_t(LinkFate::Broken)] + counts[size_t(LinkFate::Missing)] > 0
            || !site.unread.empty()
        ? exitRefused
        : exitDone;
}

} // namespace tarvolin
