#include "brokenpipe.h"

namespace tarvolin {

// Windows ends no program for writing to a pipe whose reader has gone: the write just fails.
void ignoreBrokenPipe() { }

} // namespace tarvolin
