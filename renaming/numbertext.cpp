/*
 * Turns counts and ISO dates into text for display: numberText and setNumberText share one
 * hand-written conversion, while the German sentence forms go through QLocale.
 */
#include "numbertext.h"

#include <QLocale>

#include <algorithm>
#include <iterator>

namespace tarvolin {

QString numberText(qint64 n, QStringView suffix)
{
    QString text;
    setNumberText(text, n, suffix);
    return text;
}

void setNumberText(QString &text, qint64 n, QStringView suffix)
{
    // Room for a sign and the 19 digits of the largest 64-bit magnitude; filled from the end
    // backwards.
    char16_t digits[21];
    char16_t *const end = std::end(digits);
    char16_t *p = end;
    // Negated as unsigned, because -n would overflow for the smallest qint64: -9223372036854775808
    // gives 9223372036854775808.
    auto rest = n < 0 ? 0 - quint64(n) : quint64(n);
    do {
        *--p = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    *--p = n < 0 ? u'-' : u' ';

    // The run shows a count for every file.
    text.resize(qsizetype(end - p) + suffix.size());
    QChar *out = std::copy(p, end, text.data());
    std::copy(suffix.begin(), suffix.end(), out);
}

QString germanNumber(qint64 n)
{
    static const QLocale german(QLocale::German, QLocale::Germany);
    return german.toString(n);
}

QString countedLinks(qint64 count)
{
    return count == 1 ? QStringLiteral("1 Verweis")
                      : germanNumber(count) + QStringLiteral(" Verweise");
}

QString countedPages(qint64 count)
{
    return count == 1 ? QStringLiteral("1 Seite") : germanNumber(count) + QStringLiteral(" Seiten");
}

QString germanDate(QByteArrayView isoDate)
{
    // Text of another length goes back unchanged, as the cuts below need all ten bytes.
    if (isoDate.size() != 10) {
        return QString::fromUtf8(isoDate);
    }
    return QString::fromUtf8(isoDate.sliced(8, 2)) + u'.' + QString::fromUtf8(isoDate.sliced(5, 2))
        + u'.' + QString::fromUtf8(isoDate.first(4));
}

} // namespace tarvolin
