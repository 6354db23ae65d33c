#include "longfix.h"

namespace tarvolin {
namespace {

// The part of the path that is always kept: a drive letter with its colon and separator, or
// else the root separator.
QString drivePart(const QString &path, QChar separator)
{
    const auto isDriveLetter
        = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    if (path.size() >= 3 && isDriveLetter(path.at(0)) && path.at(1) == u':'
        && path.at(2) == separator) {
        return path.left(3);
    }
    if (path.startsWith(separator)) {
        return QString(separator);
    }
    return {};
}

} // namespace

QString longfix(QString originaltext, int MaxLength, QChar separator)
{
    const qsizetype length = originaltext.size();
    if (length <= MaxLength) {
        return originaltext;
    }
    const qsizetype m = MaxLength - 6;
    const qsizetype start = length - m; // a position counted from 1
    const QString head = drivePart(originaltext, separator) + QStringLiteral("...");
    const qsizetype k = originaltext.indexOf(separator, start - 1);
    if (k >= 0) {
        return head + originaltext.mid(k);
    }
    return head + originaltext.right(m);
}

} // namespace tarvolin
