/*
 * Ends the process by SIGKILL, which no handler can catch; abort() backs the [[noreturn]] promise.
 */
#include "killself.h"

#include <csignal>
#include <cstdlib>

namespace tarvolin::test {

void killThisProcess()
{
    std::raise(SIGKILL);
    std::abort();
}

} // namespace tarvolin::test
