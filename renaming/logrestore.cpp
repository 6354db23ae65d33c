#include "logrestore.h"

#include "logfield.h"
#include "namerules.h"
#include "renamelog.h"

#include "platform/filesystem.h"
#include "platform/listing.h"
#include "platform/nameindex.h"
#include "platform/nativename.h"
#include "platform/storeprobe.h"
#include "platform/systemend.h"

#include <cerrno>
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
};

} // namespace

std::vector<LogLine> readLog(QByteArrayView log)
{
    const QByteArray header = logHeader();
    const qsizetype firstHeaderEnd = header.indexOf('\n');
    const QByteArrayView headers[] = {
        QByteArrayView(header).first(firstHeaderEnd - 1),
        QByteArrayView(header).sliced(firstHeaderEnd + 1).chopped(2),
    };

    std::vector<LogLine> lines;
    qsizetype number = 0;
    for (qsizetype from = 0; from < log.size();) {
        ++number;
        const qsizetype end = log.indexOf('\n', from);
        const qsizetype next = end < 0 ? log.size() : end + 1;
        QByteArrayView text = log.sliced(from, next - from);
        from = next;
        LogLine line;
        line.number = number;
        if (end < 0 || !text.endsWith("\r\n")) {
            line.text = text.toByteArray();
            if (line.text.endsWith('\n')) {
                line.text.chop(1);
            }
            lines.push_back(std::move(line));
            continue;
        }
        text.chop(2);
        if (text.isEmpty()) {
            continue;
        }
        line.text = text.toByteArray();
        if (text == headers[0] || text == headers[1]) {
            line.kind = LogLine::Kind::Header;
        } else if (std::optional<QByteArray> path = rowPath(text)) {
            line.kind = LogLine::Kind::Row;
            line.path = std::move(*path);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void restoreBlanks(
    QByteArrayView log, bool probe, const std::function<void(const RestoreStep &)> &report)
{
    const std::vector<LogLine> lines = readLog(log);
    std::map<QByteArray, FolderNames> folders;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        // The system is ending the program: the rows done so far stay done.
        if (systemEndRequested()) {
            return;
        }
        if (line->kind == LogLine::Kind::Header) {
            continue;
        }
        RestoreStep step;
        step.line = *line;
        if (line->kind == LogLine::Kind::Damaged) {
            report(step);
            continue;
        }
        const qsizetype cut = line->path.lastIndexOf(separator) + 1;
        step.folder = line->path.first(cut);
        step.oldName = line->path.sliced(cut);
        const BlankRuleResult ohne = blankRule(step.oldName);
        // The program logs only names that lost blanks.
        if (!ohne.leerzeichengefunden || ohne.neuername.isEmpty()) {
            report(step);
            continue;
        }
        step.blankFree = ohne.neuername;

        auto [place, isNew] = folders.try_emplace(step.folder);
        FolderNames &folder = place->second;
        if (isNew) {
            Result<std::vector<QByteArray>> names = listNames(step.folder);
            if (names) {
                for (const QByteArray &name : *names) {
                    folder.names.insert(name);
                }
            } else {
                folder.listed = names.failure();
            }
        }
        if (!folder.listed) {
            step.outcome = RestoreOutcome::Failed;
            step.failure = folder.listed.failure();
        } else if (!folder.names.contains(step.blankFree)) {
            step.nowNamed
                = folder.names.otherSpelling(step.blankFree, step.blankFree).value_or(QByteArray());
            if (folder.names.contains(step.oldName)) {
                step.outcome = RestoreOutcome::AlreadyRestored;
                step.nowNamed.clear();
            } else {
                step.outcome = step.nowNamed.isEmpty() ? RestoreOutcome::Missing
                                                       : RestoreOutcome::RenamedSince;
            }
        } else if (folder.names.contains(step.oldName)) {
            step.outcome = RestoreOutcome::OldNameTaken;
        } else if (probe) {
            if (!folder.store) {
                const Result<StoreTraits> store
                    = probeStore(step.folder, folder.names, { step.blankFree });
                folder.store = store ? *store : StoreTraits();
            }
            if (!folder.store->writable) {
                step.outcome = RestoreOutcome::Failed;
                step.failure = Failure { FailureKind::Other, EACCES };
            } else if (folder.names.otherSpelling(step.oldName, step.blankFree)
                && folder.store->ignoresCase.value_or(false)) {
                step.outcome = RestoreOutcome::OldNameTaken;
            } else {
                step.outcome = RestoreOutcome::Restored;
            }
        } else {
            if (!folder.folder) {
                Result<Folder> opened = Folder::open(step.folder);
                if (opened) {
                    folder.folder.emplace(std::move(*opened));
                } else {
                    folder.listed = opened.failure();
                }
            }
            const Status renamed = folder.folder
                ? folder.folder->rename(step.blankFree, step.oldName)
                : folder.listed;
            if (renamed) {
                step.outcome = RestoreOutcome::Restored;
            } else if (renamed.failure().kind == FailureKind::AlreadyExists) {
                step.outcome = RestoreOutcome::OldNameTaken;
            } else {
                step.outcome = RestoreOutcome::Failed;
                step.failure = renamed.failure();
            }
        }
        if (step.outcome == RestoreOutcome::Restored) {
            folder.names.rename(step.blankFree, step.oldName);
        }
        report(step);
    }
}

} // namespace tarvolin
