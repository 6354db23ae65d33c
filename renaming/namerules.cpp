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

BlankRuleResult blankRule(QByteArrayView altname)
{
    // A byte 32 is always the space character itself: UTF-8 never uses it inside a sequence.
    BlankRuleResult result;
    result.neuername.resize(altname.size());
    char *out = result.neuername.data();
    for (const char zeichen : altname) {
        if (zeichen == ' ') {
            result.leerzeichengefunden = true;
        } else {
            *out++ = zeichen;
        }
    }
    result.neuername.truncate(out - result.neuername.constData());
    return result;
}

QByteArray newNameFor(RenameMode mode, QByteArrayView altname)
{
    switch (mode) {
    case RenameMode::optklein:
        return lowerCaseRule(altname);
    case RenameMode::optgroß:
        return upperCaseRule(altname);
    case RenameMode::optspace:
        return blankRule(altname).neuername;
    }
    return altname.toByteArray();
}

} // namespace tarvolin
