#pragma once

#include <QByteArray>

namespace tarvolin {

// What the main window shares with its handlers, owned by it for its whole life. Paths are native
// bytes.
struct WindowState
{
    QByteArray pfad; // current folder, ends with the separator
    // the folder of the log, ends with the separator: the program's own folder where the user can
    // write in it, else the user's state folder (logFolder)
    QByteArray programmpfad;
};

} // namespace tarvolin
