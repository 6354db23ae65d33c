#include "sitefolder.h"

namespace tarvolin {
namespace {

// Read in parts of this size, so that a stop comes between them.
constexpr qint64 partSize = 1 << 20;

std::function<void(ReplaceMoment, const QByteArray &)> &replaceMomentHook()
{
    static std::function<void(ReplaceMoment, const QByteArray &)> hook;
    return hook;
}

} // namespace

void setReplaceMomentHook(std::function<void(ReplaceMoment, const QByteArray &)> hook)
{
    replaceMomentHook() = std::move(hook);
}

void SiteFolder::moment(ReplaceMoment moment, const QByteArray &path)
{
    if (const auto &hook = replaceMomentHook()) {
        hook(moment, path);
    }
}

FileReplacement SiteFolder::replace(const QByteArray &relativePath, QByteArrayView expected,
    QByteArrayView replacement, const RecordReplacement &record) const
{
    BegunReplacement begun
        = beginReplace(relativePath, expected.toByteArray(), replacement, record);
    if (!begun.pending) {
        return begun.refusal;
    }
    return finishReplace(std::move(*begun.pending));
}

QByteArray temporaryNameFor(const QByteArray &name, int attempt)
{
    return ".tarvolin-neu." + (attempt > 0 ? QByteArray::number(attempt + 1) + '.' : QByteArray())
        + name;
}

FileInFolder SiteFolder::readAll(
    const ReadSome &readSome, qint64 sizeTold, qint64 maxSize, const StopRequest &stop)
{
    using Outcome = FileInFolder::Outcome;
    if (sizeTold > maxSize) {
        return { Outcome::TooLarge, {}, sizeTold, {} };
    }
    // The size told is only where to start: the file may grow while it is read, and room is
    // never made beyond maxSize.
    QByteArray bytes;
    bytes.reserve(qsizetype(sizeTold));
    char probe[4096];
    for (;;) {
        if (stopRequested(stop)) {
            return { Outcome::Stopped, {}, 0, {} };
        }
        const qsizetype had = bytes.size();
        // Into the room made; once that is full, a small read tells whether more follows.
        const bool intoRoom = bytes.capacity() > had;
        const qint64 room
            = intoRoom ? qMin(partSize, qint64(bytes.capacity() - had)) : qint64(sizeof probe);
        if (intoRoom) {
            bytes.resize(had + qsizetype(room));
        }
        const Result<qint64> got = readSome(intoRoom ? bytes.data() + had : probe, room);
        if (intoRoom) {
            bytes.truncate(had + (got ? qsizetype(*got) : 0));
        }
        if (!got) {
            return { Outcome::Failed, {}, 0, got.failure() };
        }
        if (*got == 0) {
            return { Outcome::Read, std::move(bytes), 0, {} };
        }
        if (!intoRoom) {
            if (had + *got > maxSize) {
                return { Outcome::TooLarge, {}, had + *got, {} };
            }
            bytes.reserve(qMin(qsizetype(maxSize), qMax(had * 2, had + qsizetype(partSize))));
            bytes.append(probe, qsizetype(*got));
        }
    }
}

} // namespace tarvolin
