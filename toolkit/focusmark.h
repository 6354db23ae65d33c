#pragma once

class QWidget;

namespace tarvolin {

// Draws a frame in the highlight colour along widget's edges while it has the keyboard focus:
// the style's own sign of it on a list, a dotted line around the current entry, is lost in the
// entry's highlight. Called at the end of the widget's own painting.
void paintFocusMark(QWidget &widget);

} // namespace tarvolin
