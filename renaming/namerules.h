#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tarvolin {

// The rules work on the bare file name, extension included.

QByteArray lowerCaseRule(QByteArrayView altname);
QByteArray upperCaseRule(QByteArrayView altname);
// The same, written into neuername, which keeps its block for the next name of a run.
void lowerCaseRule(QByteArrayView altname, QByteArray &neuername);
void upperCaseRule(QByteArrayView altname, QByteArray &neuername);

struct BlankRuleResult
{
    QByteArray neuername;
    bool leerzeichengefunden = false;
};

// Drops every space character (code 32) and nothing else: tabs and other white space stay.
BlankRuleResult blankRule(QByteArrayView altname);
// The same, written into neuername as above; returns leerzeichengefunden.
bool blankRule(QByteArrayView altname, QByteArray &neuername);

} // namespace tarvolin
