#include "nativename.h"

#include "win.h"

#include <algorithm>
#include <cstring>

namespace tarvolin {

bool isPlainName(QByteArrayView name)
{
    if (name.isEmpty() || name == "." || name == "..") {
        return false;
    }
    // "/" separates too; ":" would name a stream of the file before it; the others Win32 keeps
    // for its patterns and redirections. A name that is not WTF-8 was never one the store gave.
    for (const char c : name) {
        if (c == '\0' || std::strchr("\\/:*?\"<>|", c)) {
            return false;
        }
    }
    return win::isWtf8(name);
}

qsizetype rootLength(QByteArrayView path)
{
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) {
        return 3;
    }
    return path.startsWith(separator) ? 1 : 0;
}

QByteArray nativePath(const QString &path)
{
    // QFile::encodeName would give the ANSI code page, which cannot hold every name.
    std::wstring wide = path.toStdWString();
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return win::fromWide(wide);
}

} // namespace tarvolin
