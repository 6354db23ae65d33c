#include "nativename.h"

#include "win.h"

namespace tarvolin {

bool isPlainName(QByteArrayView name)
{
    if (name.isEmpty() || name == "." || name == "..") {
        return false;
    }
    // "/" separates too, and a name that is not WTF-8 was never one the store gave.
    return !name.contains(separator) && !name.contains('/') && !name.contains('\0')
        && win::isWtf8(name);
}

qsizetype rootLength(QByteArrayView path)
{
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) {
        return 3;
    }
    return path.startsWith(separator) ? 1 : 0;
}

} // namespace tarvolin
