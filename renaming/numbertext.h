#pragma once

#include <QString>

namespace tarvolin {

// How every count is shown: a blank before zero and positive numbers (" 7"), a minus sign
// before negative ones ("-7").
QString zahltext(qint64 n);

} // namespace tarvolin
