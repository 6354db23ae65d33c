#include "undorun.h"

#include "failuretext.h"
#include "numbertext.h"
#include "renameview.h"

#include "platform/filesystem.h"
#include "platform/listing.h"
#include "platform/nameindex.h"
#include "platform/nativename.h"
#include "platform/storeprobe.h"
#include "platform/systemend.h"

#include <map>
#include <optional>

namespace tarvolin {
namespace {

// A folder's entries as the undo finds them and changes them, through the folder opened without
// following a link: a folder replaced by a link since is not reached.
struct FolderNames
{
    Result<Folder> folder = Failure {};
    bool read = false; // else only opened, on the way to another
    Status listed;
    NameIndex names;
    std::optional<bool> ignoresCase; // probed at its first prediction
};

// The folders open, each opened from the one before it: the folder in hand and every folder on
// the way to it from the root, outermost first. The rows of a tree come from the outside in or,
// in an undo's own journal, from the inside out; either way each folder is opened once, from the
// one it lies in.
class OpenFolders
{
public:
    explicit OpenFolders(bool probe)
        : m_probe(probe)
    { }

    FolderNames &at(const QByteArray &path)
    {
        while (!m_open.empty() && !path.startsWith(m_open.back().first)) {
            m_open.pop_back();
        }
        while (m_open.empty() || m_open.back().first != path) {
            const Folder *inside = nullptr;
            QByteArray next(1, separator);
            if (!m_open.empty()) {
                FolderNames &last = m_open.back().second;
                if (!last.folder) {
                    // The way is blocked there: the folder is not reached either.
                    FolderNames blocked;
                    blocked.read = true;
                    blocked.listed = last.listed;
                    m_open.emplace_back(path, std::move(blocked));
                    break;
                }
                inside = &*last.folder;
                next = path.left(path.indexOf(separator, m_open.back().first.size()) + 1);
            }
            FolderNames entry;
            entry.folder = Folder::openWithoutLinks(next, inside);
            if (!entry.folder) {
                entry.read = true;
                entry.listed = entry.folder.failure();
            }
            m_open.emplace_back(next, std::move(entry));
        }
        FolderNames &folder = m_open.back().second;
        if (!folder.read) {
            read(folder);
        }
        return folder;
    }

private:
    // Outside a probe, what renames cut short left there is tidied first: a file under its
    // interrupted name gets the name its row gave it.
    void read(FolderNames &folder) const
    {
        folder.read = true;
        if (!m_probe) {
            folder.folder->tidyLeftOvers();
        }
        const Result<std::vector<QByteArray>> names = folder.folder->entryNames();
        if (!names) {
            folder.listed = names.failure();
            return;
        }
        folder.names.reserve(qsizetype(names->size()));
        for (const QByteArray &name : *names) {
            folder.names.insert(name);
        }
    }

    bool m_probe;
    std::vector<std::pair<QByteArray, FolderNames>> m_open;
};

// Whether the entry is the file the row renamed: where the row knows the file's number, the same
// number. The row's device is not asked: a medium mounted again, a file system after a restart,
// may get another.
bool isTheRenamedFile(const JournalRow &row, Folder &folder)
{
    if (!row.identity) {
        return true;
    }
    const std::optional<FileIdentity> now = folder.identityOf(row.newName);
    return now && now->inode == row.identity->inode;
}

} // namespace

UndoCount undoRun(
    const JournalRun &run, bool probe, const std::function<void(const UndoStep &)> &report)
{
    UndoCount count;
    count.refused = run.implausible;
    RunJournal journal("rückgängig", run.id);
    OpenFolders folders(probe);
    for (qsizetype k = run.size() - 1; k >= 0; --k) {
        if (systemEndRequested()) {
            break;
        }
        const JournalRow row = run.row(k);
        UndoStep step { row, UndoOutcome::Failed, {}, {} };
        FolderNames &folder = folders.at(row.folder);
        const bool hasNew = folder.names.contains(row.newName);
        if (!folder.listed && folder.listed.failure().systemError == ELOOP) {
            step.outcome = UndoOutcome::Untrusted;
        } else if (!folder.listed) {
            step.failure = folder.listed.failure();
        } else if (hasNew && !folder.folder->isFileOrFolder(row.newName)) {
            step.outcome = UndoOutcome::Untrusted;
        } else if (hasNew && !isTheRenamedFile(row, *folder.folder)) {
            step.outcome = UndoOutcome::ReplacedSince;
        } else if (!hasNew) {
            if (folder.names.contains(row.oldName)) {
                step.outcome = UndoOutcome::AlreadyBack;
            } else if (std::optional<QByteArray> other
                = folder.names.otherSpelling(row.newName, row.newName)) {
                step.outcome = UndoOutcome::RenamedSince;
                step.nowNamed = std::move(*other);
            } else {
                step.outcome = UndoOutcome::Missing;
            }
        } else if (folder.names.contains(row.oldName)) {
            step.outcome = UndoOutcome::OldNameTaken;
        } else if (probe) {
            if (!folder.ignoresCase) {
                const Result<StoreTraits> store
                    = probeStore(*folder.folder, folder.names, { row.newName });
                folder.ignoresCase = store && store->ignoresCase.value_or(false);
            }
            step.outcome
                = *folder.ignoresCase && folder.names.otherSpelling(row.oldName, row.newName)
                ? UndoOutcome::OldNameTaken
                : UndoOutcome::Undone;
        } else {
            Folder &open = *folder.folder;
            open.setJournal(&journal);
            QByteArray nowNamed;
            const Status status = open.rename(row.newName, row.oldName, &nowNamed);
            if (status) {
                step.outcome = UndoOutcome::Undone;
                folder.names.rename(row.newName, row.oldName);
            } else if (status.failure().kind == FailureKind::AlreadyExists) {
                step.outcome = UndoOutcome::OldNameTaken;
            } else {
                step.failure = status.failure();
                if (!nowNamed.isEmpty()) {
                    folder.names.rename(row.newName, nowNamed);
                }
            }
        }
        switch (step.outcome) {
        case UndoOutcome::Undone:
            ++count.undone;
            break;
        case UndoOutcome::AlreadyBack:
        case UndoOutcome::RenamedSince:
        case UndoOutcome::ReplacedSince:
            ++count.skipped;
            break;
        case UndoOutcome::Missing:
        case UndoOutcome::OldNameTaken:
        case UndoOutcome::Failed:
        case UndoOutcome::Untrusted:
            ++count.refused;
            break;
        }
        report(step);
        // Nothing more can be recorded: the undo's own journal takes no row.
        if (step.outcome == UndoOutcome::Failed && step.failure.site == FailureSite::Journal) {
            count.stoppedBy = step.failure;
            break;
        }
    }
    return count;
}

std::optional<JournalRun> newestRunIn(const QByteArray &folder)
{
    for (JournalRun &run : recentRuns()) {
        if (!run.empty() && run.folderOf(0) == folder) {
            return std::move(run);
        }
    }
    return std::nullopt;
}

void undoLastRunIn(const QByteArray &folder, RenameView &view)
{
    const QString title = QStringLiteral("Rückgängig");
    if (!checkProgramStateFolder()) {
        view.showMessage(stateFolderRefusal(), MessageIcon::Information, title);
        return;
    }
    const Result<QByteArray> real = absoluteFolder(folder);
    const std::optional<JournalRun> run = real ? newestRunIn(*real) : std::optional<JournalRun>();
    if (!run) {
        view.showMessage(
            QStringLiteral("In diesem Ordner gibt es keinen Lauf, der sich rückgängig machen "
                           "lässt."),
            MessageIcon::Information, title);
        return;
    }
    const QString what = run->undoes.isEmpty()
        ? QStringLiteral("„") + QString::fromUtf8(run->mode) + QStringLiteral("“")
        : QStringLiteral("„das Rückgängigmachen“");
    const qsizetype files = run->size();
    const QByteArray &date = run->date; // YYYY-MM-DD
    if (view.ask(QStringLiteral("Den letzten Lauf in diesem Ordner rückgängig machen?\r") + what
                + QStringLiteral(" vom ")
                + QString::fromUtf8(date.mid(8, 2) + '.' + date.mid(5, 2) + '.' + date.left(4)
                    + " um " + run->time.left(5))
                + QStringLiteral(" Uhr,") + numberText(files)
                + (files == 1 ? QStringLiteral(" Datei.") : QStringLiteral(" Dateien.")),
            MessageIcon::None, title)
        != answerYes) {
        return;
    }
    view.clearFailures();
    qsizetype left = run->implausible;
    const UndoCount count = undoRun(*run, false, [&](const UndoStep &step) {
        switch (step.outcome) {
        case UndoOutcome::Undone:
        case UndoOutcome::AlreadyBack:
            break;
        case UndoOutcome::ReplacedSince:
            // The file under the name is not the run's: not listed as if it were.
            ++left;
            break;
        case UndoOutcome::RenamedSince:
            ++left;
            view.addFailure(step.nowNamed);
            break;
        case UndoOutcome::Missing:
        case UndoOutcome::OldNameTaken:
        case UndoOutcome::Failed:
        case UndoOutcome::Untrusted:
            ++left;
            view.addFailure(step.row.newName);
            break;
        }
    });
    view.setProgress(numberText(count.undone, u" von "));
    view.refreshFiles();
    if (left > 0) {
        view.showMessage(QStringLiteral("Nicht alle Dateien haben ihren alten Namen wieder:")
                + numberText(left)
                + QStringLiteral(" fehlen, wurden seitdem umbenannt, oder ihr alter Name ist "
                                 "vergeben."),
            MessageIcon::Information, QStringLiteral("Hinweis"));
    }
}

} // namespace tarvolin
