#include "filesystem.h"

#include "nativename.h"
#include "unfinishedrecord.h"

#include <QList>

namespace tarvolin {
namespace {

// Begins with a dot, so that the file lists leave it out until it is finished.
constexpr QByteArrayView interruptedPrefix = ".tarvolin~";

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
    if (name.size() <= interruptedPrefix.size() || !name.startsWith(interruptedPrefix)) {
        return {};
    }
    return name.mid(interruptedPrefix.size());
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

QByteArray RecordEntry::line() const
{
    QByteArray text = QByteArray(1, kind) + ' ' + folder.toHex() + ' ' + name.toHex();
    if (kind == 'R') {
        text += ' ' + source.toHex();
    }
    return text + '\n';
}

std::optional<RecordEntry> RecordEntry::parse(QByteArrayView line)
{
    const QList<QByteArray> fields = line.toByteArray().split(' ');
    if (fields.size() < 3 || fields[0].size() != 1) {
        return std::nullopt;
    }
    RecordEntry entry { fields[0][0], QByteArray::fromHex(fields[1]),
        QByteArray::fromHex(fields[2]), {} };
    if (entry.kind == 'R' && fields.size() == 4) {
        entry.source = QByteArray::fromHex(fields[3]);
    } else if (entry.kind != 'I' || fields.size() != 3) {
        return std::nullopt;
    }
    return entry;
}

std::vector<RecordEntry> parseRecord(QByteArrayView text)
{
    std::vector<RecordEntry> entries;
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype end = text.indexOf('\n', from);
        if (end < 0) {
            break;
        }
        if (std::optional<RecordEntry> entry = RecordEntry::parse(text.sliced(from, end - from))) {
            entries.push_back(std::move(*entry));
        }
        from = end + 1;
    }
    return entries;
}

QByteArray recordFolder()
{
    const QByteArray state = userStateFolder();
    return state.isEmpty() ? QByteArray() : state + "tarvolin" + separator;
}

} // namespace tarvolin
