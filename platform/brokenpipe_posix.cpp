/*
 * Sets SIGPIPE to be ignored process-wide, so such a write returns EPIPE.
 */
#include "brokenpipe.h"

#include <csignal>

namespace tarvolin {

void ignoreBrokenPipe()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

} // namespace tarvolin
