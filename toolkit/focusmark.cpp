/*
 * Strokes a square-cornered rectangle just inside a focused widget's edges.
 */
#include "focusmark.h"

#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QWidget>

namespace tarvolin {
namespace {

constexpr int markWidth = 2;

} // namespace

void paintFocusMark(QWidget &widget)
{
    if (!widget.hasFocus()) {
        return;
    }
    QPainter painter(&widget);
    QPen pen(widget.palette().color(QPalette::Active, QPalette::Highlight), markWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The stroke straddles its path, so moving in by 1 keeps all 2 pixels of width inside the
    // widget.
    const qreal inset = markWidth / 2.0;
    painter.drawRect(QRectF(widget.rect()).adjusted(inset, inset, -inset, -inset));
}

} // namespace tarvolin
