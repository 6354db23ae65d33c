#pragma once

#include "renameview.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tarvolin {

// The rules work on the bare file name, extension included.

QByteArray lowerCaseRule(QByteArrayView altname);
QByteArray upperCaseRule(QByteArrayView altname);

struct BlankRuleResult
{
    QByteArray neuername;
    bool leerzeichengefunden = false;
};

// Drops every space character (code 32) and nothing else: tabs and other white space stay.
BlankRuleResult blankRule(QByteArrayView altname);

// The new name the rule of mode gives altname.
QByteArray newNameFor(RenameMode mode, QByteArrayView altname);

} // namespace tarvolin
