#include "nativename.h"

#include <QDir>

namespace tarvolin {

QString displayName(QByteArrayView name)
{
    return QString::fromUtf8(name);
}

QString displayPath(QByteArrayView path)
{
    return QDir::toNativeSeparators(displayName(path));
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
