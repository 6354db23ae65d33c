#pragma once

#include <QByteArray>

namespace tarvolin {

// The window lives in a library of its own beside the program, loaded only when a window is to be
// shown: the terminal modes, --help and --version then load Qt Core alone, and none of the window
// toolkit, the display's libraries or the fonts'.
// Shows the main window, started in startFolder where one is given, until the program ends, and
// returns the exit status; argc and argv are main's, and argc must outlive the call.
using RunWindow = int(int &argc, char **argv, const QByteArray &startFolder);

// The name under which the library gives its RunWindow.
inline constexpr char runWindowName[] = "tarvolin_runWindow";

} // namespace tarvolin
