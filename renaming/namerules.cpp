#include "namerules.h"

#include "platform/casemapping.h"

namespace tarvolin {

QByteArray lowerCaseRule(QByteArrayView altname)
{
    return lowerCaseName(altname);
}

QByteArray upperCaseRule(QByteArrayView altname)
{
    return upperCaseName(altname);
}

void lowerCaseRule(QByteArrayView altname, QByteArray &neuername)
{
    // truncate(0) keeps the allocated block, which clear() would give up.
    neuername.truncate(0);
    appendLowerCaseName(neuername, altname);
}

void upperCaseRule(QByteArrayView altname, QByteArray &neuername)
{
    neuername.truncate(0);
    appendUpperCaseName(neuername, altname);
}

bool blankRule(QByteArrayView altname, QByteArray &neuername)
{
    // A byte 32 is always the space character itself: UTF-8 never uses it inside a sequence.
    bool leerzeichengefunden = false;
    // The result is never longer than altname, so out cannot run past the end: "a b c" gets 5
    // bytes, 3 are written, and the truncate below cuts it to "abc".
    neuername.resize(altname.size());
    char *out = neuername.data();
    for (const char byte : altname) {
        if (byte == ' ') {
            leerzeichengefunden = true;
        } else {
            *out++ = byte;
        }
    }
    neuername.truncate(out - neuername.constData());
    return leerzeichengefunden;
}

BlankRuleResult blankRule(QByteArrayView altname)
{
    BlankRuleResult result;
    result.leerzeichengefunden = blankRule(altname, result.neuername);
    return result;
}

} // namespace tarvolin
