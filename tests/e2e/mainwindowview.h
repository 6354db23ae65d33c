#pragma once

#include "accessibility.h"

namespace tarvolin::e2e {

// Where a control of the main window stands, in twips of the window's client area, and what
// kind of object it is to a screen reader. The window is laid out in twips and scaled as a
// whole: its client area is 7515 twips wide.
struct Place
{
    const char *role;
    int left, top, width, height;
};

namespace places {
inline constexpr Place Dir1 { "list", 0, 120, 2655, 3240 };
inline constexpr Place filebox { "list", 2880, 120, 2415, 3210 };
inline constexpr Place xvony { "label", 4080, 3480, 735, 315 };
inline constexpr Place lblgesamt { "label", 4800, 3480, 495, 315 };
inline constexpr Place listfehler { "list", 5520, 120, 1815, 1035 };
inline constexpr Place Statuszeile { "label", 0, 4080, 3600, 315 };
} // namespace places

// The main window among the program's windows while it is shown: the one that holds the button
// "Ende". A hidden window stays in the tree, without the state showing.
const Accessible *mainWindow(const Accessible &application);

// The control of the main window at place: the object of its kind whose centre lies inside the
// place, scaled to the window's size.
const Accessible *controlAt(const Accessible &window, const Place &place);

// A top-level window of the program of that role ("alert message" for a message box, "dialog") with
// that title.
const Accessible *topLevel(
    const Accessible &application, const QString &role, const QString &title);

// The text of a message box: its label's.
QString messageText(const Accessible &box);

} // namespace tarvolin::e2e
