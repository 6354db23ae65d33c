#include "nativename.h"

#include <QDir>

#include <cstring>

namespace tarvolin {

QString displayName(QByteArrayView name)
{
    return QString::fromUtf8(name);
}

QString displayPath(QByteArrayView path)
{
    return QDir::toNativeSeparators(displayName(path));
}

bool isPlainName(QByteArrayView name)
{
    // Checked for every rename, so by plain scans.
    const char *bytes = name.data();
    const size_t size = size_t(name.size());
    if (size == 0 || (bytes[0] == '.' && (size == 1 || (size == 2 && bytes[1] == '.')))) {
        return false;
    }
    return !std::memchr(bytes, separator, size) && !std::memchr(bytes, '\0', size);
}

QByteArray withTrailingSeparator(QByteArray path)
{
    while (path.size() > 1 && path.endsWith(separator) && path.at(path.size() - 2) == separator) {
        path.chop(1);
    }
    if (!path.endsWith(separator)) {
        path.append(separator);
    }
    return path;
}

} // namespace tarvolin
