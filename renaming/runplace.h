#pragma once

#include <QByteArray>

namespace tarvolin {

// Where a run renames and where its log goes: the window keeps one for its whole life, the
// terminal one for each folder it runs in. Paths are native bytes.
struct RunPlace
{
    QByteArray pfad; // the folder renamed in, ends with the separator
    // the folder of the log, ends with the separator: the program's own folder where the user can
    // write in it, else the user's state folder (logFolder)
    QByteArray programmpfad;
};

} // namespace tarvolin
