#pragma once

#include <QString>

namespace tarvolin {

// Why no window can be shown, in German, naming the display that is missing or cannot be
// reached; empty where the window toolkit may start. Asked before the toolkit starts, which
// would otherwise end the program without a word the user can read.
QString missingDisplay();

} // namespace tarvolin
