#include "numbertext.h"

namespace tarvolin {

QString zahltext(qint64 n)
{
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

} // namespace tarvolin
