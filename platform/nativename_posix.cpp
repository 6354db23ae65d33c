/*
 * Judges and converts names by POSIX rules, where a backslash or colon is an ordinary byte and
 * unreachableName refuses nothing.
 */
#include "nativename.h"

#include <QFile>

#include <cstring>

namespace tarvolin {

bool isPlainName(QByteArrayView name)
{
    // Checked for every rename, so by plain scans.
    const char *bytes = name.data();
    const size_t size = size_t(name.size());
    // The size is tested before bytes[0], so an empty view, whose data may be null, is not read.
    if (size == 0 || (bytes[0] == '.' && (size == 1 || (size == 2 && bytes[1] == '.')))) {
        return false;
    }
    return !std::memchr(bytes, separator, size) && !std::memchr(bytes, '\0', size);
}

qsizetype rootLength(QByteArrayView path)
{
    return path.startsWith(separator) ? 1 : 0;
}

std::optional<UnreachableName> unreachableName(QByteArrayView)
{
    return std::nullopt;
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace tarvolin
