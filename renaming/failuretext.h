#pragma once

#include "platform/failure.h"

#include <QString>

namespace tarvolin {

// Why a file was not renamed or a folder not read, in German, as the window's notices and the
// terminal's lines say it.
QString failureText(const Failure &failure);

} // namespace tarvolin
