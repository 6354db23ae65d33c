#include "undorun.h"

#include "numbertext.h"
#include "renameview.h"

#include "platform/filesystem.h"
#include "platform/listing.h"
#include "platform/nameindex.h"
#include "platform/sitefolder.h"
#include "platform/storeprobe.h"
#include "platform/systemend.h"

#include <QCryptographicHash>

#include <map>
#include <optional>

namespace tarvolin {
namespace {

// A folder's entries as the undo finds them and changes them.
struct FolderNames
{
    Status listed;
    bool trusted = false;
    NameIndex names;
    std::optional<Result<Folder>> folder; // opened at its first rename
    std::optional<bool> ignoresCase; // probed at its first prediction
};

// Outside a probe the folder is opened first, and what renames cut short left there is tidied:
// a file under its interrupted name gets the name its row gave it.
FolderNames readFolder(const QByteArray &path, bool probe)
{
    FolderNames folder;
    // The journal names each folder with every link resolved: where it now resolves elsewhere,
    // the path leads through a link that came later.
    const Result<QByteArray> real = absoluteFolder(path);
    folder.trusted = real && *real == path;
    if (!probe && folder.trusted) {
        folder.folder = Folder::open(path);
        if (*folder.folder) {
            (*folder.folder)->tidyLeftOvers();
        }
    }
    const Result<std::vector<QByteArray>> names = listNames(path);
    if (!names) {
        folder.listed = names.failure();
        return folder;
    }
    folder.names.reserve(qsizetype(names->size()));
    for (const QByteArray &name : *names) {
        folder.names.insert(name);
    }
    return folder;
}

QByteArray sha256(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Puts the old content back where the page still holds what the run gave it, by the same whole
// replacement the run made, recorded in journal.
PageUndoStep restorePage(const JournalPage &page, bool probe, RunJournal &journal)
{
    using Outcome = PageUndoOutcome;
    PageUndoStep step { page, Outcome::Failed, {} };
    const Result<QByteArray> real = absoluteFolder(page.folder);
    if (!real || *real != page.folder) {
        step.outcome = Outcome::Refused;
        return step;
    }
    const Result<SiteFolder> folder = SiteFolder::open(page.folder);
    if (!folder) {
        step.failure = folder.failure();
        return step;
    }
    // Room for what the run gave it and more; the page is no larger than that where it still
    // holds what the run left.
    const qint64 bound = 2 * qint64(page.oldContent.size()) + (qint64(1) << 20);
    // A kill in the middle of the run's replacement left the file it made beside the page: with
    // the new content, part of it, or the old one.
    const FileInFolder beside = folder->read(page.temporary, bound, {});
    if (!probe && beside.outcome == FileInFolder::Outcome::Read
        && (sha256(beside.bytes) == page.newHash || beside.bytes == page.oldContent
            || beside.bytes.size() < page.newSize)) {
        static_cast<void>(folder->remove(page.temporary));
    }
    const FileInFolder now = folder->read(page.name, bound, {});
    switch (now.outcome) {
    case FileInFolder::Outcome::Read:
        break;
    case FileInFolder::Outcome::TooLarge:
        step.outcome = Outcome::ChangedSince;
        return step;
    case FileInFolder::Outcome::LeavesTheFolder:
    case FileInFolder::Outcome::NotAFile:
        step.outcome = Outcome::Refused;
        return step;
    case FileInFolder::Outcome::Failed:
        step.outcome = now.failure.systemError == ENOENT ? Outcome::Missing : Outcome::Failed;
        step.failure = now.failure;
        return step;
    case FileInFolder::Outcome::Stopped:
        return step;
    }
    if (now.bytes == page.oldContent) {
        step.outcome = Outcome::AlreadyBack;
        return step;
    }
    if (sha256(now.bytes) != page.newHash) {
        step.outcome = Outcome::ChangedSince;
        return step;
    }
    if (probe) {
        step.outcome = Outcome::Restored;
        return step;
    }
    const FileReplacement put = folder->replace(
        page.name, now.bytes, page.oldContent, [&](const QByteArray &temporary) -> Status {
            if (!journal.addPage({ page.folder, page.name, temporary, sha256(page.oldContent),
                    page.oldContent.size(), now.bytes, {} })) {
                return failureFromErrno(ENOSPC);
            }
            return {};
        });
    switch (put.outcome) {
    case FileReplacement::Outcome::Replaced:
        step.outcome = Outcome::Restored;
        break;
    case FileReplacement::Outcome::Changed:
        step.outcome = Outcome::ChangedSince;
        break;
    case FileReplacement::Outcome::Link:
    case FileReplacement::Outcome::HardLinks:
    case FileReplacement::Outcome::NotAFile:
    case FileReplacement::Outcome::LeavesTheFolder:
        step.outcome = Outcome::Refused;
        break;
    case FileReplacement::Outcome::Failed:
        step.failure = put.failure;
        break;
    }
    return step;
}

} // namespace

UndoCount undoRun(const JournalRun &run, bool probe,
    const std::function<void(const UndoStep &)> &report,
    const std::function<void(const PageUndoStep &)> &reportPage)
{
    UndoCount count;
    count.refused = run.implausible;
    RunJournal journal("rückgängig", run.id);
    // The pages were rewritten after the renames: they are put back first.
    for (auto page = run.pages.rbegin(); page != run.pages.rend(); ++page) {
        if (systemEndRequested()) {
            return count;
        }
        const PageUndoStep step = restorePage(*page, probe, journal);
        switch (step.outcome) {
        case PageUndoOutcome::Restored:
            ++count.pagesRestored;
            break;
        case PageUndoOutcome::AlreadyBack:
            break;
        case PageUndoOutcome::ChangedSince:
        case PageUndoOutcome::Missing:
        case PageUndoOutcome::Refused:
        case PageUndoOutcome::Failed:
            ++count.refused;
            break;
        }
        if (reportPage) {
            reportPage(step);
        }
    }
    std::map<QByteArray, FolderNames> folders;
    for (auto row = run.rows.rbegin(); row != run.rows.rend(); ++row) {
        if (systemEndRequested()) {
            break;
        }
        UndoStep step { *row, UndoOutcome::Failed, {}, {} };
        auto found = folders.find(row->folder);
        if (found == folders.end()) {
            found = folders.emplace(row->folder, readFolder(row->folder, probe)).first;
        }
        FolderNames &folder = found->second;
        const bool hasNew = folder.names.contains(row->newName);
        if (!folder.listed) {
            step.failure = folder.listed.failure();
        } else if (!folder.trusted || (hasNew && !isFileOrFolderAt(row->folder + row->newName))) {
            step.outcome = UndoOutcome::Untrusted;
        } else if (!hasNew) {
            if (folder.names.contains(row->oldName)) {
                step.outcome = UndoOutcome::AlreadyBack;
            } else if (std::optional<QByteArray> other
                = folder.names.otherSpelling(row->newName, row->newName)) {
                step.outcome = UndoOutcome::RenamedSince;
                step.nowNamed = std::move(*other);
            } else {
                step.outcome = UndoOutcome::Missing;
            }
        } else if (folder.names.contains(row->oldName)) {
            step.outcome = UndoOutcome::OldNameTaken;
        } else if (probe) {
            if (!folder.ignoresCase) {
                const Result<StoreTraits> store
                    = probeStore(row->folder, folder.names, { row->newName });
                folder.ignoresCase = store && store->ignoresCase.value_or(false);
            }
            step.outcome
                = *folder.ignoresCase && folder.names.otherSpelling(row->oldName, row->newName)
                ? UndoOutcome::OldNameTaken
                : UndoOutcome::Undone;
        } else {
            Result<Folder> &open = *folder.folder;
            if (open) {
                open->setJournal(&journal);
            }
            QByteArray nowNamed;
            const Status status
                = open ? open->rename(row->newName, row->oldName, &nowNamed) : open.failure();
            if (status) {
                step.outcome = UndoOutcome::Undone;
                folder.names.rename(row->newName, row->oldName);
            } else if (status.failure().kind == FailureKind::AlreadyExists) {
                step.outcome = UndoOutcome::OldNameTaken;
            } else {
                step.failure = status.failure();
                if (!nowNamed.isEmpty()) {
                    folder.names.rename(row->newName, nowNamed);
                }
            }
        }
        switch (step.outcome) {
        case UndoOutcome::Undone:
            ++count.undone;
            break;
        case UndoOutcome::AlreadyBack:
        case UndoOutcome::RenamedSince:
            ++count.skipped;
            break;
        default:
            ++count.refused;
        }
        report(step);
    }
    return count;
}

std::optional<JournalRun> newestRunIn(const QByteArray &folder)
{
    for (JournalRun &run : recentRuns()) {
        if (!run.rows.empty() && run.rows.front().folder == folder) {
            return std::move(run);
        }
    }
    return std::nullopt;
}

void undoLastRunIn(const QByteArray &folder, RenameView &view)
{
    const QString title = QStringLiteral("Rückgängig");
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
    const qsizetype files = qsizetype(run->rows.size());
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
    qsizetype pagesLeft = 0;
    const UndoCount count = undoRun(
        *run, false,
        [&](const UndoStep &step) {
            if (step.outcome != UndoOutcome::Undone && step.outcome != UndoOutcome::AlreadyBack) {
                ++left;
                view.addFailure(
                    step.outcome == UndoOutcome::RenamedSince ? step.nowNamed : step.row.newName);
            }
        },
        [&](const PageUndoStep &step) {
            if (step.outcome != PageUndoOutcome::Restored
                && step.outcome != PageUndoOutcome::AlreadyBack) {
                ++pagesLeft;
                view.addFailure(step.page.name);
            }
        });
    view.setProgress(numberText(count.undone, u" von "));
    view.refreshFiles();
    QStringList notices;
    if (left > 0) {
        notices << QStringLiteral("Nicht alle Dateien haben ihren alten Namen wieder:")
                + numberText(left)
                + QStringLiteral(" fehlen, wurden seitdem umbenannt, oder ihr alter Name ist "
                                 "vergeben.");
    }
    if (pagesLeft > 0) {
        notices << QStringLiteral("Nicht alle Seiten haben ihre Verweise von vorher wieder:")
                + numberText(pagesLeft)
                + QStringLiteral(" wurden seitdem geändert, fehlen oder lassen sich nicht "
                                 "schreiben.");
    }
    if (!notices.isEmpty()) {
        view.showMessage(notices.join(u'\r'), MessageIcon::Information, QStringLiteral("Hinweis"));
    }
}

} // namespace tarvolin
