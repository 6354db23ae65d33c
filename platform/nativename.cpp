#include "nativename.h"

#include <QDir>

#include <algorithm>

namespace tarvolin {

QString displayName(QByteArrayView name)
{
    const QString decoded = QString::fromUtf8(name);
    // A line feed would show one file as two lines, a carriage return or tab not at all; the
    // fonts at hand have no pictures for them. Each shows as the escape the log writes for it.
    const auto control = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (std::none_of(decoded.begin(), decoded.end(), control)) {
        return decoded;
    }
    QString shown;
    shown.reserve(decoded.size() + 8);
    for (const QChar c : decoded) {
        switch (c.unicode()) {
        case u'\n':
            shown += u"\\n";
            break;
        case u'\r':
            shown += u"\\r";
            break;
        case u'\t':
            shown += u"\\t";
            break;
        default:
            if (control(c)) {
                shown += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QChar(u'0'));
            } else {
                shown += c;
            }
        }
    }
    return shown;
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
