#include "toolkit/formmetrics.h"

#include <QString>
#include <QStringList>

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
    QFont font;
    // Liberation Sans runs as wide as the common sans-serif faces the twip layout was drawn
    // with; the system's own sans-serif, wider as a rule, comes only where neither is there.
    font.setFamilies(
        QStringList { QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans") });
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
