#include "killself.h"

#include <windows.h>

#include <cstdlib>

namespace tarvolin::test {

void killThisProcess()
{
    // As the task manager ends a program: the exit code says it was ended so.
    ::TerminateProcess(::GetCurrentProcess(), 137);
    std::abort();
}

} // namespace tarvolin::test
