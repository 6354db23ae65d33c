#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tarvolin {

// How every count is shown: a blank before zero and positive numbers (" 7"), a minus sign
// before negative ones ("-7"); suffix follows. Made in one go, since a run shows one for every
// file.
QString numberText(qint64 n, QStringView suffix = {});
// Writes numberText(n, suffix) into text, which keeps its block where it is large enough.
void setNumberText(QString &text, qint64 n, QStringView suffix = {});

// A count inside a sentence, as German writes it: thousands apart by a dot ("20.987").
QString germanNumber(qint64 n);
// "1 Verweis", "20.987 Verweise"; the same for pages.
QString countedLinks(qint64 count);
QString countedPages(qint64 count);
// A date of the journals, "2027-01-04", as German writes it: "04.01.2027".
QString germanDate(QByteArrayView isoDate);

} // namespace tarvolin
