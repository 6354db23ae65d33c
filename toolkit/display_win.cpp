#include "display.h"

namespace tarvolin {

// A Windows session always has its desktop.
QString missingDisplay()
{
    return {};
}

} // namespace tarvolin
