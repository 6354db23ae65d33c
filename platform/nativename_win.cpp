#include "nativename.h"

#include "win.h"

#include <algorithm>
#include <array>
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

std::optional<UnreachableName> unreachableName(QByteArrayView name)
{
    if (name.endsWith('.')) {
        return UnreachableName::TrailingDot;
    }
    if (name.endsWith(' ')) {
        return UnreachableName::TrailingBlank;
    }
    // What Win32 takes for a device: the part before the first dot, without its trailing blanks,
    // in any letter case; the superscript digits of Windows-1252 count as digits too.
    QByteArray base
        = name.first(name.contains('.') ? name.indexOf('.') : name.size()).toByteArray();
    while (base.endsWith(' ')) {
        base.chop(1);
    }
    base = base.toUpper();
    static constexpr std::array<QByteArrayView, 4> plain { "CON", "PRN", "AUX", "NUL" };
    if (std::find(plain.begin(), plain.end(), QByteArrayView(base)) != plain.end()) {
        return UnreachableName::DeviceName;
    }
    const QByteArrayView digit = QByteArrayView(base).sliced(std::min<qsizetype>(3, base.size()));
    const bool numbered = (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9')
        || digit == "\xc2\xb9" || digit == "\xc2\xb2" || digit == "\xc2\xb3";
    if (numbered && (base.startsWith("COM") || base.startsWith("LPT"))) {
        return UnreachableName::DeviceName;
    }
    return std::nullopt;
}

QByteArray nativePath(const QString &path)
{
    // QFile::encodeName would give the ANSI code page, which cannot hold every name.
    std::wstring wide = path.toStdWString();
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return win::fromWide(wide);
}

} // namespace tarvolin
