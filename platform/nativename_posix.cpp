#include "nativename.h"

#include <QDir>

#include <cstring>

namespace tarvolin {

QString displayName(QByteArrayView name)
{
    QString shown = QString::fromUtf8(name);
    // A line feed would show one file as two lines, a carriage return or tab not at all: every
    // control character shows as its picture (U+2400 to U+241F, U+2421 for DEL).
    for (QChar &c : shown) {
        if (c.unicode() < 0x20) {
            c = QChar(0x2400 + c.unicode());
        } else if (c.unicode() == 0x7F) {
            c = QChar(0x2421);
        }
    }
    return shown;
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
