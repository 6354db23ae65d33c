/*
 * Formats a count with its sign place and suffix, digits first into a local buffer from the end
 * backwards.
 */
#include "numbertext.h"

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
    char16_t digits[21];
    char16_t *const end = std::end(digits);
    char16_t *p = end;
    // Negated as unsigned, because -n overflows for the lowest qint64; its 19 digits and the sign
    // still fit the buffer.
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

} // namespace tarvolin
