#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QtGlobal>

namespace tarvolin {

// The windows' layouts are given in twips, 1440 to the inch: 15 to a pixel at 96 DPI. Pass the
// logical DPI of the window's screen, so that the layout keeps its size in inches.
int twipsToPixels(int twips, qreal logicalDpi);

// Pixels per twip for the same: the scale from which a window may grow so that its captions fit.
qreal pixelsPerTwip(qreal logicalDpi);

// A rectangle given in twips (left, top, width, height), each of the four converted on its own,
// as a control's position and size are given.
QRect twipsToPixels(const QRect &twips, qreal logicalDpi);

// The windows' face "MS Sans Serif" at the given size and weight; where the system lacks it,
// Liberation Sans, which has the widths of a common sans-serif face, and only where that is
// missing too the system's own sans-serif face.
QFont formFont(qreal pointSize, QFont::Weight weight);

// The background colour of the program's windows.
QColor windowColour();

} // namespace tarvolin
