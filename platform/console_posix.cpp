#include "console.h"

#include <QFile>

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

std::unique_ptr<QIODevice> openStandardStream(StandardStream which)
{
    // By the descriptor, without the C library's buffer: the lines have a buffer of their own.
    auto file = std::make_unique<QFile>();
    if (!file->open(which == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO,
            QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return nullptr;
    }
    return file;
}

} // namespace tarvolin
