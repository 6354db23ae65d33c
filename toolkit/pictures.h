#pragma once

#include <QPixmap>
#include <QString>

namespace tarvolin {

// A PNG picture of the program's own, read as PNG alone: a picture whose format were to be found
// out would have the toolkit load every image plugin it has to ask each of them.
QPixmap pngPicture(const QString &path);

} // namespace tarvolin
