#pragma once

#include "platform/failure.h"

#include <QString>

namespace tarvolin {

// Why a file was not renamed to newName or a folder not read, in German, as the window's notices
// and the terminal's lines say it.
QString failureText(const Failure &failure, const QByteArray &newName = {});

// Why nothing was done where the program's state folder is not the user's alone, naming it.
QString stateFolderRefusal();

} // namespace tarvolin
