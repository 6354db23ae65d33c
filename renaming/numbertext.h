#pragma once

#include <QString>
#include <QStringView>

namespace tarvolin {

// How every count is shown: a blank before zero and positive numbers (" 7"), a minus sign
// before negative ones ("-7"); suffix follows. Made in one go, since a run shows one for every
// file.
QString numberText(qint64 n, QStringView suffix = {});
// Writes numberText(n, suffix) into text, which keeps its block where it is large enough.
void setNumberText(QString &text, qint64 n, QStringView suffix = {});

} // namespace tarvolin
