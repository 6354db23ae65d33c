#include "logrestore.h"

#include "logfield.h"
#include "renamelog.h"
#include "renamemode.h"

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

// Where the fields of a row start: date, time, path.
constexpr qsizetype timeColumn = 14;
constexpr qsizetype pathColumn = 28;

bool digitsAt(QByteArrayView text, qsizetype from, qsizetype count)
{
    for (qsizetype k = from; k < from + count; ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return false;
        }
    }
    return true;
}

bool blanksAt(QByteArrayView text, qsizetype from, qsizetype count)
{
    for (qsizetype k = from; k < from + count; ++k) {
        if (text[k] != ' ') {
            return false;
        }
    }
    return true;
}

// The full old path of a row, or nothing where text is not a row.
std::optional<QByteArray> rowPath(QByteArrayView text)
{
    if (text.size() <= pathColumn || !digitsAt(text, 0, 2) || text[2] != '.'
        || !digitsAt(text, 3, 2) || text[5] != '.' || !digitsAt(text, 6, 4)
        || !blanksAt(text, 10, timeColumn - 10) || !digitsAt(text, timeColumn, 2)
        || text[timeColumn + 2] != ':' || !digitsAt(text, timeColumn + 3, 2)
        || !blanksAt(text, timeColumn + 5, pathColumn - timeColumn - 5)) {
        return std::nullopt;
    }
    const QByteArrayView field = text.sliced(pathColumn);
    std::optional<QByteArray> path = pathFromLogField(field);
    if (!path || rootLength(*path) == 0 || path->contains('\0')) {
        return std::nullopt;
    }
    return path;
}

// A folder's entry names as the restore finds them and changes them.
struct FolderNames
{
    Status listed;
    NameIndex names;
    std::optional<Folder> folder; // opened at its first rename
    std::optional<StoreTraits> store; // probed at its first prediction
    std::optional<bool> throughALink; // looked at by the first row that names it
};

} // namespace

LogLine logLine(qsizetype number, QByteArrayView text)
{
    LogLine line;
    line.number = number;
    if (!text.endsWith("\r\n")) {
        line.text = text.toByteArray();
        if (line.text.endsWith('\n')) {
            line.text.chop(1);
        }
        return line;
    }
    text.chop(2);
    line.text = text.toByteArray();
    const QByteArray header = logHeader();
    const qsizetype firstHeaderEnd = header.indexOf('\n');
    if (text == QByteArrayView(header).first(firstHeaderEnd - 1)
        || text == QByteArrayView(header).sliced(firstHeaderEnd + 1).chopped(2)) {
        line.kind = LogLine::Kind::Header;
    } else if (std::optional<QByteArray> path = rowPath(text)) {
        line.kind = LogLine::Kind::Row;
        line.path = std::move(*path);
    }
    return line;
}

std::vector<LogLine> readLog(QByteArrayView log)
{
    std::vector<LogLine> lines;
    qsizetype number = 0;
    for (qsizetype from = 0; from < log.size();) {
        ++number;
        const qsizetype end = log.indexOf('\n', from);
        const qsizetype next = end < 0 ? log.size() : end + 1;
        const QByteArrayView text = log.sliced(from, next - from);
        from = next;
        if (text != "\r\n") {
            lines.push_back(logLine(number, text));
        }
    }
    return lines;
}

namespace {

// Reads a log by parts from its end, line by line; a line longer than any row keeps only its
// start, which is enough to report it.
class LinesFromTheEnd
{
public:
    explicit LinesFromTheEnd(const ReadFile &log)
        : m_log(log)
    { }

    // Counts the lines first, so that each has its number; stops early where the system asks
    // the program to end. Fails where the log cannot be read.
    Status start()
    {
        const Result<qint64> size = m_log.size();
        if (!size) {
            return size.failure();
        }
        m_end = *size;
        qint64 lines = 0;
        char last = '\n';
        for (qint64 at = 0; at < m_end && !systemEndRequested(); at += part) {
            const Result<QByteArray> bytes = m_log.read(at, qsizetype(std::min(part, m_end - at)));
            if (!bytes) {
                return bytes.failure();
            }
            if (bytes->isEmpty()) {
                m_end = at;
                break;
            }
            lines += bytes->count('\n');
            last = bytes->back();
        }
        m_number = lines + (last != '\n' ? 1 : 0) + 1;
        return {};
    }

    // The next line from the end, with its line end; false once none is left.
    bool next(QByteArray &text, qsizetype &number)
    {
        while (m_end > 0 || !m_pending.isEmpty()) {
            const qsizetype cut = lineStart();
            if (cut >= 0 || m_end == 0) {
                text = m_pending.sliced(cut + 1);
                m_pending.truncate(cut + 1);
                number = --m_number;
                return true;
            }
            const qint64 from = std::max<qint64>(0, m_end - part);
            const Result<QByteArray> bytes = m_log.read(from, qsizetype(m_end - from));
            if (!bytes || bytes->size() != m_end - from) {
                m_end = 0;
                continue;
            }
            m_end = from;
            m_pending = *bytes + m_pending;
            if (m_pending.size() > longestLine && lineStart() < 0) {
                // No line of the program is this long: only its start is kept, to show; without
                // its line end it reads as damaged.
                m_pending.truncate(longestLine);
            }
        }
        return false;
    }

private:
    // Where the last line in m_pending starts, less one: the line end before it; -1 where that
    // is not read yet. The last line's own line end does not count.
    qsizetype lineStart() const
    {
        return m_pending.size() < 2 ? -1 : m_pending.lastIndexOf('\n', m_pending.size() - 2);
    }

    static constexpr qint64 part = 1 << 20;
    static constexpr qsizetype longestLine = 1 << 16;

    const ReadFile &m_log;
    qint64 m_end = 0;
    qsizetype m_number = 0;
    QByteArray m_pending;
};

// Why a row that reads as one is not acted on; the file without blanks is looked at only where
// it is there.
Distrust distrustOf(
    const RestoreStep &step, bool fileThere, const ReadFile &log, FolderNames &folder)
{
    const QByteArrayView path = step.line.path;
    for (qsizetype from = 0; from <= path.size();) {
        qsizetype end = path.indexOf(separator, from);
        if (end < 0) {
            end = path.size();
        }
        const QByteArrayView part = path.sliced(from, end - from);
        if (part == "." || part == "..") {
            return Distrust::NotAPathOfARun;
        }
        from = end + 1;
    }
    // No run renames a hidden file or folder.
    if (step.oldName.startsWith('.')) {
        return Distrust::HiddenName;
    }
    if (!folder.throughALink) {
        const Result<QByteArray> real = absoluteFolder(step.folder);
        folder.throughALink = real && *real != step.folder;
    }
    if (*folder.throughALink) {
        return Distrust::ThroughALink;
    }
    if (fileThere) {
        const QByteArray path = step.folder + step.blankFree;
        if (log.isAt(path)) {
            return Distrust::TheLogItself;
        }
        if (!isFileOrFolderAt(path)) {
            return Distrust::NotAFile;
        }
    }
    return Distrust::None;
}

// The row's folder, old name and the name without blanks that the file got; false where the
// old name has no blanks to put back, since the program logs only names that lost blanks.
bool splitRow(RestoreStep &step)
{
    const qsizetype cut = step.line.path.lastIndexOf(separator) + 1;
    step.folder = step.line.path.first(cut);
    step.oldName = step.line.path.sliced(cut);
    // Each row is a file the logging mode renamed, under its old name: its rule gives the new.
    step.blankFree = newNameFor(loggingMode, step.oldName);
    return step.blankFree != step.oldName && !step.blankFree.isEmpty();
}

// The names of path's folder, listed at the first row that names it.
FolderNames &namesOf(std::map<QByteArray, FolderNames> &folders, const QByteArray &path)
{
    auto [place, isNew] = folders.try_emplace(path);
    FolderNames &folder = place->second;
    if (isNew) {
        Result<std::vector<QByteArray>> names = listNames(path);
        if (names) {
            for (const QByteArray &name : *names) {
                folder.names.insert(name);
            }
        } else {
            folder.listed = names.failure();
        }
    }
    return folder;
}

// Whether the folder's names decide the row's outcome before any rename: where the folder could
// not be read, the row is not trusted, the file without blanks is not there, or the old name is
// taken. Otherwise the rename decides.
bool decidedByNames(RestoreStep &step, FolderNames &folder, const ReadFile &log)
{
    if (!folder.listed) {
        step.outcome = RestoreOutcome::Failed;
        step.failure = folder.listed.failure();
        return true;
    }
    const bool fileThere = folder.names.contains(step.blankFree);
    step.distrust = distrustOf(step, fileThere, log, folder);
    if (step.distrust != Distrust::None) {
        step.outcome = RestoreOutcome::Untrusted;
        return true;
    }
    const bool oldNameThere = folder.names.contains(step.oldName);
    if (fileThere && oldNameThere) {
        step.outcome = RestoreOutcome::OldNameTaken;
        return true;
    }
    if (fileThere) {
        return false;
    }
    if (oldNameThere) {
        step.outcome = RestoreOutcome::AlreadyRestored;
        return true;
    }
    step.nowNamed
        = folder.names.otherSpelling(step.blankFree, step.blankFree).value_or(QByteArray());
    step.outcome = step.nowNamed.isEmpty() ? RestoreOutcome::Missing : RestoreOutcome::RenamedSince;
    return true;
}

// What the store would answer to the rename, without making it: a store that cannot be written
// refuses it, and one that ignores letter case finds the old name taken by another spelling.
Status predictedRename(const RestoreStep &step, FolderNames &folder)
{
    if (!folder.store) {
        const Result<StoreTraits> store = probeStore(step.folder, folder.names, { step.blankFree });
        folder.store = store ? *store : StoreTraits();
    }
    // In the order the rename meets them.
    if (unreachableName(step.oldName)) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::NameNotAllowed };
    }
    if (!folder.store->writable) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::AccessDenied };
    }
    if (folder.names.otherSpelling(step.oldName, step.blankFree)
        && folder.store->ignoresCase.value_or(false)) {
        return Failure { FailureKind::AlreadyExists };
    }
    return {};
}

// The rename itself, through the folder opened at its first; a folder that cannot be opened
// fails this row and every later one of it.
Status madeRename(const RestoreStep &step, FolderNames &folder)
{
    if (!folder.folder) {
        Result<Folder> opened = Folder::open(step.folder);
        if (!opened) {
            folder.listed = opened.failure();
            return folder.listed;
        }
        folder.folder.emplace(std::move(*opened));
    }
    return folder.folder->rename(step.blankFree, step.oldName);
}

// Puts back the blanks of one row, or in a probe tells what that would do.
void restoreRow(RestoreStep &step, FolderNames &folder, const ReadFile &log, bool probe)
{
    if (decidedByNames(step, folder, log)) {
        return;
    }
    const Status renamed = probe ? predictedRename(step, folder) : madeRename(step, folder);
    if (renamed) {
        step.outcome = RestoreOutcome::Restored;
        folder.names.rename(step.blankFree, step.oldName);
    } else if (renamed.failure().kind == FailureKind::AlreadyExists) {
        step.outcome = RestoreOutcome::OldNameTaken;
    } else {
        step.outcome = RestoreOutcome::Failed;
        step.failure = renamed.failure();
    }
}

} // namespace

Status restoreBlanks(
    const ReadFile &log, bool probe, const std::function<void(const RestoreStep &)> &report)
{
    LinesFromTheEnd lines(log);
    if (const Status started = lines.start(); !started) {
        return started;
    }
    std::map<QByteArray, FolderNames> folders;
    QByteArray text;
    qsizetype number = 0;
    // The system is ending the program: the rows done so far stay done.
    while (!systemEndRequested() && lines.next(text, number)) {
        if (text == "\r\n") {
            continue;
        }
        RestoreStep step;
        step.line = logLine(number, text);
        if (step.line.kind == LogLine::Kind::Header) {
            continue;
        }
        // Anything but a row of a name that lost blanks is reported as damaged.
        if (step.line.kind == LogLine::Kind::Row && splitRow(step)) {
            restoreRow(step, namesOf(folders, step.folder), log, probe);
        }
        report(step);
    }
    return {};
}

} // namespace tarvolin
