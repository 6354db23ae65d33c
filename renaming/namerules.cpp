#include "namerules.h"

#include "platform/casemapping.h"

namespace tarvolin {

QByteArray kleinschreibung(QByteArrayView altname)
{
    return lowerCaseName(altname);
}

QByteArray großschreibung(QByteArrayView altname)
{
    return upperCaseName(altname);
}

OhneLeerzeichen leerzeichenweg(QByteArrayView altname)
{
    // A byte 32 is always the space character itself: UTF-8 never uses it inside a sequence.
    OhneLeerzeichen result;
    result.neuername.reserve(altname.size());
    for (const char zeichen : altname) {
        if (zeichen == ' ') {
            result.leerzeichengefunden = true;
        } else {
            result.neuername.append(zeichen);
        }
    }
    return result;
}

} // namespace tarvolin
