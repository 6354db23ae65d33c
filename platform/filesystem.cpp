#include "filesystem.h"

#include "journal.h"
#include "nativename.h"
#include "unfinishedrecord.h"

namespace tarvolin {
namespace {

// Begins with a dot, so that the file lists leave it out until it is finished.
constexpr QByteArrayView interruptedPrefix = ".tarvolin~";

// One hook shared by the whole process and held without a lock.
std::function<void(RenameMoment, const QByteArray &)> &momentHook()
{
    static std::function<void(RenameMoment, const QByteArray &)> hook;
    return hook;
}

} // namespace

QByteArray Folder::interruptedName(const QByteArray &newName)
{
    return interruptedPrefix.toByteArray() + newName;
}

QByteArray Folder::nameAfterInterruption(const QByteArray &name)
{
    // The prefix alone is no interrupted name, since nothing would be left to rename to:
    // ".tarvolin~A.txt" gives "A.txt", ".tarvolin~" gives an empty name.
    if (name.size() <= interruptedPrefix.size() || !name.startsWith(interruptedPrefix)) {
        return {};
    }
    return name.mid(interruptedPrefix.size());
}

// One rule for every system's renames: the row goes into the journal before the rename, and is
// cut back where the rename fails, or made the row of what happened where the file moved all
// the same.
Status Folder::rename(const QByteArray &oldName, const QByteArray &newName, QByteArray *nowNamed)
{
    if (oldName == newName) {
        return {};
    }
    // Anything else would name the folder itself, its parent, or a path elsewhere; a name other
    // programs could not reach is never made.
    if (!isPlainName(oldName) || !isPlainName(newName) || unreachableName(newName)) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::NameNotAllowed };
    }
    if (m_entriesRead && m_entries.contains(newName)) {
        return Failure { FailureKind::AlreadyExists };
    }
    if (!m_journal) {
        return renameUnjournaled(oldName, newName, nowNamed);
    }
    // The file's number goes into the row, so that an undo tells it from a file that took its
    // name since.
    const std::optional<FileIdentity> identity = identityOf(oldName);
    // No rename without its row: an undo would not know it.
    const Result<qint64> mark = m_journal->add(m_path, oldName, newName, identity);
    if (!mark) {
        return mark.failure();
    }
    reachMoment(RenameMoment::RowWritten, newName);
    QByteArray leftUnder;
    const Status status = renameUnjournaled(oldName, newName, &leftUnder);
    if (status) {
        return status;
    }
    // The file moved all the same, under a name of the program's: that rename is undone too.
    if (!leftUnder.isEmpty()) {
        static_cast<void>(m_journal->rewrite(*mark, oldName, leftUnder, identity));
        if (nowNamed) {
            *nowNamed = leftUnder;
        }
    } else {
        m_journal->cutBack(*mark);
    }
    return status;
}

Result<QByteArray> Folder::finishInterrupted(const QByteArray &interrupted)
{
    const QByteArray target = nameAfterInterruption(interrupted);
    if (!isPlainName(interrupted) || !isPlainName(target)) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::NameNotAllowed };
    }
    Status status = renameNoReplace(interrupted, target);
    QByteArray now = target;
    if (!status && status.failure().kind == FailureKind::AlreadyExists) {
        now = interrupted.mid(1);
        status = renameNoReplace(interrupted, now);
    }
    if (!status) {
        return status.failure();
    }
    if (m_entriesRead) {
        m_entries.rename(interrupted, now);
    }
    return now;
}

void setRenameMomentHook(std::function<void(RenameMoment, const QByteArray &)> hook)
{
    momentHook() = std::move(hook);
}

void reachMoment(RenameMoment moment, const QByteArray &name)
{
    if (const auto &hook = momentHook()) {
        hook(moment, name);
    }
}

// The record's lines are the state folder's lines, as the journal of the runs writes them.
QByteArray RecordEntry::line() const
{
    return kind == 'R' ? stateLine(kind, { folder, name, source })
                       : stateLine(kind, { folder, name });
}

std::optional<RecordEntry> RecordEntry::parse(QByteArrayView text)
{
    std::optional<StateLine> line = parseStateLine(text);
    if (!line
        || !((line->kind == 'R' && line->fields.size() == 3)
            || (line->kind == 'I' && line->fields.size() == 2))) {
        return std::nullopt;
    }
    return RecordEntry { line->kind, std::move(line->fields[0]), std::move(line->fields[1]),
        line->kind == 'R' ? std::move(line->fields[2]) : QByteArray() };
}

std::vector<RecordEntry> parseRecord(QByteArrayView text)
{
    std::vector<RecordEntry> entries;
    // A line of another kind or field count is skipped, not an error, so the entries around it
    // still count. Folder::tidyLeftOvers writes back just what was parsed, which drops such lines
    // from the record.
    for (const StateLine &line : parseStateLines(text)) {
        if ((line.kind == 'R' && line.fields.size() == 3)
            || (line.kind == 'I' && line.fields.size() == 2)) {
            entries.push_back({ line.kind, line.fields[0], line.fields[1],
                line.kind == 'R' ? line.fields[2] : QByteArray() });
        }
    }
    return entries;
}

QByteArray recordFolder()
{
    return programStateFolder();
}

void tidyLeftOversIn(const QByteArray &folder)
{
    // A look without the lock, to spare most listings the opening; tidyLeftOvers reads the record
    // again under its lock and decides by that.
    const LeftOvers found = leftOversIn(folder);
    if (found.placeholders.empty() && found.interrupted.empty()) {
        return;
    }
    if (Result<Folder> renaming = Folder::open(folder)) {
        renaming->tidyLeftOvers();
    }
}

} // namespace tarvolin
