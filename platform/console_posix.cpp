/*
 * Copies the arguments byte for byte and asks isatty about the standard streams; output needs no
 * redirecting here.
 */
#include "console.h"

#include <unistd.h>

namespace tarvolin {

std::vector<QByteArray> programArguments(int argc, char **argv)
{
    return std::vector<QByteArray>(argv, argv + argc);
}

bool inputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool outputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

void useStartingConsole() { }

} // namespace tarvolin
