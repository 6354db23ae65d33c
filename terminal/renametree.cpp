#include "renametree.h"

#include "commandline.h"
#include "runlinks.h"
#include "terminalmodes.h"
#include "terminalview.h"

#include "platform/casemapping.h"
#include "platform/filesystem.h"
#include "platform/journal.h"
#include "platform/listing.h"
#include "platform/systemend.h"
#include "platform/walktree.h"
#include "renaming/numbertext.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/runplace.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace tarvolin {
namespace {

void printLine(LineOutput &to, const QString &text)
{
    to.writeLine(text.toUtf8());
}

// How the run would fail where the preview foretells a refusal: as the run itself says it.
Status foretold(const Forecast &forecast)
{
    switch (forecast.outcome) {
    case Outcome::Renamed:
    case Outcome::Unchanged:
        return {};
    case Outcome::Taken:
        return Failure { FailureKind::AlreadyExists };
    case Outcome::Impossible:
    case Outcome::Unreachable:
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::NameNotAllowed };
    case Outcome::TooLong:
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::NameTooLong };
    case Outcome::ReadOnly:
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::AccessDenied };
    }
    return {};
}

void append(std::vector<QByteArray> &to, const std::vector<QByteArray> &names)
{
    to.insert(to.end(), names.begin(), names.end());
}

bool contains(const std::vector<QByteArray> &names, const QByteArray &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What the tidying of found will do with the folder as the walk read it: each placeholder goes,
// and each file under an interrupted name gets the name it was to become, or that name without
// its leading dot where another entry has it (letter case ignored, as on the stores that make
// interrupted names).
Folder::Tidied foreseenTidying(const LeftOvers &found, const WalkedFolder &walked)
{
    Folder::Tidied tidied;
    tidied.removed = found.placeholders;
    for (const QByteArray &name : found.interrupted) {
        const QByteArray target = Folder::nameAfterInterruption(name);
        const auto sameName = [&](const QByteArray &other) {
            return equalIgnoringCase(other, target) && !contains(found.placeholders, other)
                && !contains(found.interrupted, other);
        };
        const bool taken = std::any_of(walked.files.begin(), walked.files.end(), sameName)
            || std::any_of(walked.folders.begin(), walked.folders.end(), sameName)
            || std::any_of(walked.others.begin(), walked.others.end(), sameName)
            || std::any_of(walked.unentered.begin(), walked.unentered.end(), sameName);
        tidied.finished.emplace_back(name, taken ? name.mid(1) : target);
    }
    return tidied;
}

// The folder's lists once tidied: the placeholders gone, a finished file among the files, a
// finished folder among those the walk did not enter, since it read the folder before.
void applyTidying(WalkedFolder &walked, const Folder::Tidied &tidied)
{
    if (tidied.empty()) {
        return;
    }
    for (std::vector<QByteArray> *list :
        { &walked.files, &walked.folders, &walked.others, &walked.unentered }) {
        std::erase_if(
            *list, [&](const QByteArray &name) { return contains(tidied.removed, name); });
    }
    for (const auto &[before, now] : tidied.finished) {
        if (const auto file = std::find(walked.others.begin(), walked.others.end(), before);
            file != walked.others.end()) {
            walked.others.erase(file);
            walked.files.push_back(now);
        } else {
            std::replace(walked.unentered.begin(), walked.unentered.end(), before, now);
        }
    }
    sortNames(walked.files);
}

// The tree's run, one folder after the other as the walk leaves them.

class TreeRun
{
public:
    TreeRun(const CommandLine &line, const Clock &clock, const QByteArray &programmpfad,
        const QByteArray &root, RunLinks *links, Console &console)
        : m_line(line)
        , m_clock(clock)
        , m_programmpfad(programmpfad)
        , m_root(root)
        , m_links(links)
        , m_console(console)
        , m_asked(line.yes)
        , m_journal(journalMode(line.mode)
              + (line.subfolders ? QByteArray(", Unterordner") : QByteArray())
              + (line.folderNames ? QByteArray(", Ordnernamen") : QByteArray()))
    { }

    // Something failed before the first folder: the log could not be made.
    void refuse() { m_refused = true; }

    // Runs or foretells the folder; false where the whole run ends here.
    bool folder(const WalkedFolder &walked)
    {
        const QByteArray pfad = m_root + walked.path;
        if (walked.failure && walked.path.isEmpty()) {
            m_rootUnreadable = true;
            unreadable(m_console, QStringLiteral("Ordner nicht lesbar"), pfad, *walked.failure);
            return false;
        }
        // The bytes of the path, as the lines of its files carry theirs.
        m_console.out.writeLine("Ordner " + shownName(pfad) + ":");
        ++m_folders;
        if (walked.failure) {
            return unreadableBelow(pfad, *walked.failure);
        }
        return m_line.probe ? foretell(pfad, walked) : run(pfad, walked);
    }

    // The sums, and the exit status.
    int end()
    {
        if (m_rootUnreadable) {
            return exitUsage;
        }
        if (m_stopped) {
            return exitRefused;
        }
        if (m_links) {
            if (m_line.mendLinks) {
                const std::optional<bool> all
                    = m_links->mend(m_console, m_line.probe ? nullptr : &m_journal, m_line.probe);
                if (!all) {
                    printLine(m_console.out,
                        QStringLiteral("Abgebrochen, die Verweise sind nicht alle geprüft."));
                    return exitRefused;
                }
                m_refused = m_refused || !*all;
            }
            m_links->tell(m_console, m_line.probe);
        } else if (m_line.mendLinks) {
            printLine(m_console.out,
                QStringLiteral("Der Ordner gehört zu keiner Website (kein Ordner mit index.html "
                               "bis drei Ebenen darüber): keine Seite angepasst."));
        }
        printLine(m_console.out,
            (m_line.probe
                    ? QStringLiteral("Probe, nichts wurde geändert. Insgesamt zu bearbeiten: ")
                    : QStringLiteral("Insgesamt bearbeitet: "))
                + germanNumber(m_done) + QStringLiteral(" von ") + germanNumber(m_total)
                + (m_folders == 1 ? QStringLiteral(" in 1 Ordner")
                                  : QStringLiteral(" in ") + germanNumber(m_folders)
                            + QStringLiteral(" Ordnern")));
        return m_refused ? exitRefused : exitDone;
    }

private:
    // What the folder's run takes: its files, and then its subfolders where their names change too.
    std::vector<QByteArray> toRename(const WalkedFolder &walked) const
    {
        // Files first, then folders, the order run() uses too; it decides which of two entries
        // gets a name both are to have. Any subfolder the walk entered has been left by now, so
        // its old path is no longer needed.
        std::vector<QByteArray> names = walked.files;
        if (m_line.folderNames) {
            append(names, walked.folders);
        }
        return names;
    }

    bool foretell(const QByteArray &pfad, const WalkedFolder &walked)
    {
        const Result<Folder> folder = Folder::open(walked.handle, pfad);
        if (!folder) {
            return unreadableBelow(pfad, folder.failure());
        }
        // The run first tidies what a run cut short left there, as the record names it.
        const LeftOvers found = folder->leftOvers();
        tellLeftOvers(found, m_console);
        WalkedFolder tidied = walked;
        applyTidying(tidied, foreseenTidying(found, walked));
        const std::vector<QByteArray> names = toRename(tidied);
        // Everything else a rename can run into.
        std::vector<QByteArray> others = tidied.others;
        append(others, tidied.unentered);
        if (!m_line.folderNames) {
            append(others, tidied.folders);
        }
        const Result<FolderState> state = folderState(*folder, names, others);
        if (!state) {
            return unreadableBelow(pfad, state.failure());
        }
        const std::vector<Forecast> forecasts = forecast(m_line.mode, names, *state);
        if (m_links) {
            m_links->add(pfad, names, forecasts);
        }
        TerminalView view(names, m_line.mode, true, m_console);
        const Foretold told = foretellInTerminal(names, forecasts, m_line.mode, view);
        printLine(m_console.out,
            QStringLiteral("zu bearbeiten:") + numberText(told.progress, u" von ")
                + QString::number(names.size()));
        m_done += told.progress;
        m_total += qsizetype(names.size());
        m_refused = m_refused || told.refused > 0;
        return true;
    }

    bool run(const QByteArray &pfad, const WalkedFolder &walked)
    {
        // Everything in the folder goes through the walk's own handle: a folder swapped for a
        // link while the run was below it is still the folder the walk read.
        Result<Folder> folder = Folder::open(walked.handle, pfad);
        if (!folder) {
            return unreadableBelow(pfad, folder.failure());
        }
        // What a run cut short left there, as the record names it, is finished first, as the
        // file list finishes it: a file finished so joins the run.
        WalkedFolder tidied = walked;
        applyTidying(tidied, folder->tidyLeftOvers());
        std::vector<QByteArray> names = toRename(tidied);
        const qsizetype total = qsizetype(names.size());
        TerminalView view(std::move(names), m_line.mode, m_asked, m_console);
        if (m_links) {
            view.keepRenames();
        }
        RunPlace place;
        place.programmpfad = m_programmpfad;
        place.pfad = pfad;
        RenameLog log(place, view, m_clock);
        RenameRun run(place, view, log, &m_journal);
        run.runIn(folder);
        if (systemEndRequested()) {
            printLine(m_console.out,
                QStringLiteral("Abgebrochen, die Dateien danach und die übrigen Ordner sind nicht "
                               "bearbeitet. Bearbeitet:")
                    + view.progress() + QString::number(total));
            m_stopped = true;
            return false;
        }
        const RunResults &results = run.results();
        if (results.antwort == answerNo) {
            printLine(m_console.out, QStringLiteral("Abgebrochen, keine Datei wurde umbenannt."));
            m_stopped = true;
            return false;
        }
        // Once for the whole tree.
        m_asked = m_asked || results.antwort == answerYes;
        if (m_links) {
            for (const auto &[oldName, newName] : view.renames()) {
                m_links->renamed(pfad, oldName, newName);
            }
        }
        printLine(m_console.out,
            QStringLiteral("bearbeitet:") + view.progress() + QString::number(total));
        m_done += asksAndLogs(m_line.mode) ? results.bereinigt : total - results.fehlerzahl;
        m_total += total;
        m_refused = m_refused || !results.complete();
        if (results.stoppedBy) {
            // Nothing more could be recorded, in this folder or any other.
            printLine(m_console.out,
                QStringLiteral("Abgebrochen, die übrigen Ordner sind nicht bearbeitet: ")
                    + failureText(*results.stoppedBy));
            m_stopped = true;
            return false;
        }
        return true;
    }

    // A folder below the root that the walk entered but that cannot be used.
    bool unreadableBelow(const QByteArray &pfad, const Failure &failure)
    {
        unreadable(m_console, QStringLiteral("Ordner nicht lesbar"), pfad, failure);
        m_refused = true;
        return true;
    }

    const CommandLine &m_line;
    const Clock &m_clock;
    const QByteArray &m_programmpfad;
    const QByteArray &m_root;
    RunLinks *m_links;
    Console &m_console;
    // True where the question needs no asking: from the start with --ja, else after a yes in an
    // earlier folder.
    bool m_asked;
    // The whole tree is one run: one journal, undone as one.
    RunJournal m_journal;
    // Set where something was refused but the walk went on; m_stopped is for a run that ended
    // early.
    bool m_refused = false;
    bool m_stopped = false;
    bool m_rootUnreadable = false;
    qsizetype m_folders = 0;
    qsizetype m_done = 0;
    qsizetype m_total = 0;
};

} // namespace

void tellLeftOvers(const LeftOvers &found, Console &console)
{
    for (const QByteArray &name : found.placeholders) {
        console.out.writeLine(
            shownName(name) + ": leerer Platzhalter eines abgebrochenen Laufs, wird entfernt");
    }
    for (const QByteArray &name : found.interrupted) {
        console.out.writeLine(shownName(name) + ": von einem abgebrochenen Lauf, wird zu "
            + shownName(Folder::nameAfterInterruption(name)));
    }
}

// forecasts has to hold one entry for each file, in the same order.
Foretold foretellInTerminal(const std::vector<QByteArray> &files,
    const std::vector<Forecast> &forecasts, RenameMode mode, TerminalView &view)
{
    Foretold told;
    for (size_t k = 0; k < files.size(); ++k) {
        const Forecast &v = forecasts[k];
        const Status status = foretold(v);
        if (!status) {
            ++told.refused;
        } else if (!asksAndLogs(mode) || v.outcome == Outcome::Renamed) {
            // Of five files, two to be renamed, one whose new name is taken and two unchanged,
            // blank removal counts 2 as progress and a change of letter case 4; refused is 1 in
            // both.
            ++told.progress;
        }
        view.renamed(files[k], v.neuername, status);
    }
    return told;
}

int renameTreeInTerminal(
    const CommandLine &line, const Clock &clock, const QByteArray &programmpfad, Console &console)
{
    if (!stateFolderIsTheUsers(console)) {
        return exitUsage;
    }
    const Result<QByteArray> root = absoluteFolder(line.path);
    if (!root) {
        return unreadable(
            console, QStringLiteral("Ordner nicht lesbar"), line.path, root.failure());
    }
    if (!line.probe && asksAndLogs(line.mode) && !line.yes && !console.inIsTerminal) {
        console.err.write(
            QStringLiteral("tarvolin: Vor dem Entfernen der Leerzeichen fragt Tarvolin nach. "
                           "Ohne Terminal zum Antworten geben Sie --ja an.\n")
                .toUtf8());
        return exitUsage;
    }
    // The site's pages as they are before the run, for what it does to their references.
    Result<std::optional<RunLinks>> links = RunLinks::read(*root, console);
    if (!links && reasonOf(links.failure()) == FailureReason::Stopped) {
        printLine(
            console.out, QStringLiteral("Abgebrochen, die Verweise sind nicht alle geprüft."));
        return exitRefused;
    }
    TreeRun tree(line, clock, programmpfad, *root, links && *links ? &**links : nullptr, console);
    if (!line.probe && asksAndLogs(line.mode)) {
        RunPlace place;
        place.programmpfad = programmpfad;
        TerminalView view({}, line.mode, true, console);
        RenameLog log(place, view, clock);
        if (!fileExists(log.path()) && !log.log_neu()) {
            tree.refuse();
        }
    }
    Status walked;
    if (line.subfolders) {
        walked = walkTree(
            *root, [](const WalkedFolder &) { return true; },
            [&](const WalkedFolder &folder) { return tree.folder(folder); });
    } else {
        // The folder alone, with its subfolders as entries.
        walked = walkTree(*root, [&](const WalkedFolder &folder) {
            tree.folder(folder);
            return false;
        });
    }
    if (!walked) {
        return unreadable(console, QStringLiteral("Ordner nicht lesbar"), *root, walked.failure());
    }
    return tree.end();
}

} // namespace tarvolin
