#include "undorun.h"

#include "failuretext.h"
#include "numbertext.h"
#include "renameview.h"

#include "platform/filesystem.h"
#include "platform/listing.h"
#include "platform/nameindex.h"
#include "platform/nativename.h"
#include "platform/sitefolder.h"
#include "platform/storeprobe.h"
#include "platform/systemend.h"

#include <QCryptographicHash>

#include <algorithm>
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
        while (!m_open.empty()
            && !path.startsWith(QByteArrayView(m_path).first(m_open.back().first))) {
            m_open.pop_back();
        }
        // Every folder still open lies on the way to this one.
        m_path = path;
        while (m_open.empty() || m_open.back().first != path.size()) {
            const Folder *inside = nullptr;
            QByteArray next = path.left(rootLength(path));
            if (!m_open.empty()) {
                FolderNames &last = m_open.back().second;
                if (!last.folder) {
                    // The way is blocked there: the folder is not reached either.
                    FolderNames blocked;
                    blocked.read = true;
                    blocked.listed = last.listed;
                    m_open.emplace_back(path.size(), std::move(blocked));
                    break;
                }
                inside = &*last.folder;
                next = path.left(path.indexOf(separator, m_open.back().first) + 1);
            }
            FolderNames entry;
            entry.folder = Folder::openWithoutLinks(next, inside);
            if (!entry.folder) {
                entry.read = true;
                entry.listed = entry.folder.failure();
            }
            m_open.emplace_back(next.size(), std::move(entry));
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
    // Each folder open by the length of its path, the start of m_path: a deep tree's chain holds
    // one path, not one a folder.
    QByteArray m_path;
    std::vector<std::pair<qsizetype, FolderNames>> m_open;
};

// The pages a run rewrote by the number each had before and after: a page rewritten is a file
// of its own after it, which the run's renames know by the number it had before.
class RewrittenPages
{
public:
    explicit RewrittenPages(const std::vector<JournalPage> &pages)
    {
        for (const JournalPage &page : pages) {
            if (page.newIdentity.inode != 0) {
                m_byNumber.emplace(page.newIdentity.inode, &page);
            }
        }
    }
    // Whether the file named name, of number now, is a page the run rewrote that was numbered
    // before before. Numbers come again (a file removed leaves its number to the next), so the
    // name is asked too.
    bool rewrote(const QByteArray &name, quint64 before, quint64 now) const
    {
        const auto [first, last] = m_byNumber.equal_range(now);
        for (auto it = first; it != last; ++it) {
            if (it->second->name == name && it->second->oldIdentity.inode == before) {
                return true;
            }
        }
        return false;
    }

private:
    std::multimap<quint64, const JournalPage *> m_byNumber;
};

// Whether the entry is the file the row renamed: where the row knows the file's number, the same
// number, or for a page the run rewrote after it renamed it, the number the rewriting gave it.
// The row's device is not asked: a medium mounted again, a file system after a restart, may get
// another.
bool isTheRenamedFile(const JournalRow &row, Folder &folder, const RewrittenPages &pages)
{
    if (!row.identity) {
        return true;
    }
    const std::optional<FileIdentity> now = folder.identityOf(row.newName);
    return now
        && (now->inode == row.identity->inode
            || pages.rewrote(row.newName, row.identity->inode, now->inode));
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
        step.outcome
            = reasonOf(now.failure) == FailureReason::NotFound ? Outcome::Missing : Outcome::Failed;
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
        page.name, now.bytes, page.oldContent, [&](const ReplacementRecord &record) -> Status {
            if (!journal.addPage(
                    { page.folder, page.name, record.temporary, sha256(page.oldContent),
                        page.oldContent.size(), now.bytes, {}, record.file, record.replacement })) {
                return Failure { .kind = FailureKind::Other, .refusal = FailureReason::DiskFull };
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

// The outcome of a row whose file is not under the name the run gave it.
UndoOutcome withoutNewName(const JournalRow &row, const FolderNames &folder, QByteArray &nowNamed)
{
    if (folder.names.contains(row.oldName)) {
        return UndoOutcome::AlreadyBack;
    }
    if (std::optional<QByteArray> other = folder.names.otherSpelling(row.newName, row.newName)) {
        nowNamed = std::move(*other);
        return UndoOutcome::RenamedSince;
    }
    return UndoOutcome::Missing;
}

// What the rename back would do, without making it: on a store that ignores letter case another
// spelling of the old name takes it too.
UndoOutcome foretellRenameBack(const JournalRow &row, FolderNames &folder)
{
    if (!folder.ignoresCase) {
        const Result<StoreTraits> store = probeStore(*folder.folder, folder.names, { row.newName });
        folder.ignoresCase = store && store->ignoresCase.value_or(false);
    }
    return *folder.ignoresCase && folder.names.otherSpelling(row.oldName, row.newName)
        ? UndoOutcome::OldNameTaken
        : UndoOutcome::Undone;
}

// Gives the file its old name back, the rename written into journal first; the folder's names
// follow what happened to it.
void renameBack(const JournalRow &row, FolderNames &folder, RunJournal &journal, UndoStep &step)
{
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

// Undoes one row, or in a probe tells what its undo would do.
UndoStep undoRow(const JournalRow &row, FolderNames &folder, bool probe, RunJournal &journal,
    const RewrittenPages &rewritten)
{
    UndoStep step { row, UndoOutcome::Failed, {}, {} };
    if (!folder.listed) {
        if (reasonOf(folder.listed.failure()) == FailureReason::LeadsThroughALink) {
            step.outcome = UndoOutcome::Untrusted;
        } else {
            step.failure = folder.listed.failure();
        }
        return step;
    }
    if (!folder.names.contains(row.newName)) {
        step.outcome = withoutNewName(row, folder, step.nowNamed);
    } else if (!folder.folder->isFileOrFolder(row.newName)) {
        step.outcome = UndoOutcome::Untrusted;
    } else if (!isTheRenamedFile(row, *folder.folder, rewritten)) {
        step.outcome = UndoOutcome::ReplacedSince;
    } else if (folder.names.contains(row.oldName)) {
        step.outcome = UndoOutcome::OldNameTaken;
    } else if (probe) {
        step.outcome = foretellRenameBack(row, folder);
    } else {
        renameBack(row, folder, journal, step);
    }
    return step;
}

void countRow(UndoCount &count, UndoOutcome outcome)
{
    switch (outcome) {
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
}

void countPage(UndoCount &count, PageUndoOutcome outcome)
{
    switch (outcome) {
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
}

// The page where the renames the undo gave back (undoneRows, in that order) left it: each path
// from what the run made of it to what it was.
JournalPage whereUndoLeft(
    const JournalPage &page, const JournalRun &run, const std::vector<qsizetype> &undoneRows)
{
    JournalPage at = page;
    QByteArray path = page.folder + page.name;
    for (const qsizetype k : undoneRows) {
        const JournalRow undone = run.row(k);
        const QByteArray renamed = undone.folder + undone.newName;
        if (path.startsWith(renamed)
            && (path.size() == renamed.size() || path[renamed.size()] == separator)) {
            path = undone.folder + undone.oldName + path.mid(renamed.size());
        }
    }
    const qsizetype slash = path.lastIndexOf(separator);
    at.folder = path.left(slash + 1);
    at.name = path.mid(slash + 1);
    return at;
}

} // namespace

UndoCount undoRun(const JournalRun &run, bool probe,
    const std::function<void(const UndoStep &)> &report,
    const std::function<void(const PageUndoStep &)> &reportPage)
{
    UndoCount count;
    count.refused = run.implausible;
    RunJournal journal("rückgängig", run.id);
    const RewrittenPages rewritten(run.pages);
    // The rows whose renames the undo gave back, in that order, so that the pages are found where
    // the undo left them. Their numbers only, so that a deep tree's undo holds no path of each.
    std::vector<qsizetype> undoneRows;
    OpenFolders folders(probe);
    for (qsizetype k = run.size() - 1; k >= 0 && !systemEndRequested(); --k) {
        const JournalRow row = run.row(k);
        const UndoStep step = undoRow(row, folders.at(row.folder), probe, journal, rewritten);
        countRow(count, step.outcome);
        report(step);
        if (step.outcome == UndoOutcome::Undone || step.outcome == UndoOutcome::AlreadyBack) {
            undoneRows.push_back(k);
        }
        // Nothing more can be recorded: the undo's own journal takes no row.
        if (step.outcome == UndoOutcome::Failed && step.failure.site == FailureSite::Journal) {
            count.stoppedBy = step.failure;
            break;
        }
    }
    // The pages were rewritten after the renames: they are put back after the renames are
    // undone, each where those renames left it (in a probe, where it is), so that the undo's own
    // journal names each page where it is, and the redo, renaming first, finds it again.
    for (auto page = run.pages.rbegin();
         page != run.pages.rend() && !systemEndRequested() && !count.stoppedBy; ++page) {
        const PageUndoStep step
            = restorePage(probe ? *page : whereUndoLeft(*page, run, undoneRows), probe, journal);
        countPage(count, step.outcome);
        if (reportPage) {
            reportPage(step);
        }
    }
    return count;
}

std::optional<JournalRun> newestRunIn(const QByteArray &folder, const QByteArray &site)
{
    for (JournalRun &run : recentRuns()) {
        if (!run.empty() && run.folderOf(0) == folder) {
            return std::move(run);
        }
        // A run that renamed nothing of the folder may have mended the pages of its site: a
        // later run that mended what an earlier one broke.
        if (!site.isEmpty()
            && std::any_of(run.pages.begin(), run.pages.end(),
                [&](const JournalPage &page) { return page.folder.startsWith(site); })) {
            return std::move(run);
        }
    }
    return std::nullopt;
}

void undoLastRunIn(const QByteArray &folder, const QByteArray &site, RenameView &view)
{
    const QString title = QStringLiteral("Rückgängig");
    if (!checkProgramStateFolder()) {
        view.showMessage(stateFolderRefusal(), MessageIcon::Information, title);
        return;
    }
    const Result<QByteArray> real = absoluteFolder(folder);
    // The journal names the pages' folders with every link resolved.
    QByteArray realSite;
    if (!site.isEmpty()) {
        if (const Result<QByteArray> resolved = absoluteFolder(site)) {
            realSite = *resolved;
        }
    }
    const std::optional<JournalRun> run
        = real ? newestRunIn(*real, realSite) : std::optional<JournalRun>();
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
    const qsizetype pages = qsizetype(run->pages.size());
    const QByteArray &date = run->date; // YYYY-MM-DD
    if (view.ask(QStringLiteral("Den letzten Lauf in diesem Ordner rückgängig machen?\r") + what
                + QStringLiteral(" vom ") + germanDate(date) + QStringLiteral(" um ")
                + QString::fromUtf8(run->time.left(5)) + QStringLiteral(" Uhr, ")
                + germanNumber(files)
                + (files == 1 ? QStringLiteral(" Datei") : QStringLiteral(" Dateien"))
                // The pages the run rewrote, which the undo puts back with the names.
                + (pages == 0 ? QString()
                              : QStringLiteral(", ") + germanNumber(pages)
                            + (pages == 1 ? QStringLiteral(" Seite") : QStringLiteral(" Seiten")))
                + u'.',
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
                view.addFailure(step.nowNamed,
                    QStringLiteral("Die Datei wurde seitdem umbenannt und behält ihren Namen."));
                break;
            case UndoOutcome::Missing:
                ++left;
                view.addFailure(step.row.newName, QStringLiteral("Die Datei gibt es nicht mehr."));
                break;
            case UndoOutcome::OldNameTaken:
                ++left;
                view.addFailure(step.row.newName,
                    QStringLiteral("Der alte Name „") + displayName(step.row.oldName)
                        + QStringLiteral("“ ist schon vergeben."));
                break;
            case UndoOutcome::Failed:
                ++left;
                view.addFailure(step.row.newName, failureText(step.failure, step.row.oldName));
                break;
            case UndoOutcome::Untrusted:
                ++left;
                view.addFailure(step.row.newName,
                    QStringLiteral("Der Ordner führt nun über eine Verknüpfung, oder der Name ist "
                                   "weder Datei noch Ordner."));
                break;
            }
        },
        [&](const PageUndoStep &step) {
            switch (step.outcome) {
            case PageUndoOutcome::Restored:
            case PageUndoOutcome::AlreadyBack:
                return;
            case PageUndoOutcome::ChangedSince:
                view.addFailure(step.page.name,
                    QStringLiteral("Die Seite wurde seitdem geändert; ihre Verweise bleiben."));
                break;
            case PageUndoOutcome::Missing:
                view.addFailure(step.page.name, QStringLiteral("Die Seite gibt es nicht mehr."));
                break;
            case PageUndoOutcome::Refused:
                view.addFailure(step.page.name,
                    QStringLiteral(
                        "Die Seite ist nun eine Verknüpfung oder hat weitere Namen, oder "
                        "ihr Ordner führt über eine Verknüpfung."));
                break;
            case PageUndoOutcome::Failed:
                view.addFailure(step.page.name, failureText(step.failure));
                break;
            }
            ++pagesLeft;
        });
    view.setProgress(numberText(count.undone, u" von "));
    view.refreshFiles();
    QStringList notices;
    if (left > 0) {
        notices << QStringLiteral("Nicht alle Dateien haben ihren alten Namen wieder: ")
                + germanNumber(left)
                + QStringLiteral(" fehlen, wurden seitdem umbenannt, oder ihr alter Name ist "
                                 "vergeben.");
    }
    if (pagesLeft > 0) {
        notices << QStringLiteral("Nicht alle Seiten haben ihre Verweise von vorher wieder: ")
                + germanNumber(pagesLeft)
                + QStringLiteral(" wurden seitdem geändert, fehlen oder lassen sich nicht "
                                 "schreiben.");
    }
    if (!notices.isEmpty()) {
        view.showMessage(notices.join(u'\r'), MessageIcon::Information, QStringLiteral("Hinweis"));
    }
}

} // namespace tarvolin
