#include "platform/toolkit/formmetrics.h"

#include <QString>

namespace tarvolin {

namespace {

constexpr qreal twipsPerInch = 1440.0;

} // namespace

int twipsToPixels(int twips, qreal logicalDpi)
{
    return qRound(twips * logicalDpi / twipsPerInch);
}

qreal pixelsPerTwip(qreal logicalDpi)
{
    return logicalDpi / twipsPerInch;
}

QRect twipsToPixels(const QRect &twips, qreal logicalDpi)
{
    return QRect(twipsToPixels(twips.x(), logicalDpi), twipsToPixels(twips.y(), logicalDpi),
        twipsToPixels(twips.width(), logicalDpi), twipsToPixels(twips.height(), logicalDpi));
}

QFont formFont(qreal pointSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    // The hint is what the font matcher falls back on when the family is missing.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QColor windowColour()
{
    return QColor(255, 224, 192);
}

} // namespace tarvolin
