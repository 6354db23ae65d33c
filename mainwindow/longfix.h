#pragma once

#include <QChar>
#include <QString>

namespace tarvolin {

// Shortens a path for the status line to about MaxLength characters: the drive part ("C:\", or
// the root "/" where there are no drive letters), "...", and as much of the end as fits, cut at
// a separator so that whole folder names show. Texts of at most MaxLength characters come back
// unchanged.
QString longfix(QString originaltext, int MaxLength, QChar separator);

} // namespace tarvolin
