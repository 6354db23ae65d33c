/*
 * Decodes a PNG into a pixmap, which is null when reading fails.
 */
#include "pictures.h"

#include <QImageReader>

namespace tarvolin {

QPixmap pngPicture(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace tarvolin
