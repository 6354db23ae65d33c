#include "console.h"

#include "win.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

namespace tarvolin {
namespace {

UINT savedOutputCodePage = 0;

void restoreOutputCodePage()
{
    ::SetConsoleOutputCP(savedOutputCodePage);
}

bool isRedirected(DWORD which)
{
    const HANDLE handle = ::GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

std::vector<QByteArray> programArguments(int argc, char **argv)
{
    int count = 0;
    LPWSTR *wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) {
        return std::vector<QByteArray>(argv, argv + argc);
    }
    std::vector<QByteArray> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(win::fromWide(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

bool inputIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool outputIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void useStartingConsole()
{
    // A program of the window subsystem has no console of its own; started from one, it writes
    // to that one unless its output goes into a file or pipe already.
    if (::GetConsoleWindow() == nullptr && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!isRedirected(STD_OUTPUT_HANDLE)) {
            [[maybe_unused]] FILE *out = std::freopen("CONOUT$", "w", stdout);
        }
        if (!isRedirected(STD_ERROR_HANDLE)) {
            [[maybe_unused]] FILE *err = std::freopen("CONOUT$", "w", stderr);
        }
        if (!isRedirected(STD_INPUT_HANDLE)) {
            [[maybe_unused]] FILE *in = std::freopen("CONIN$", "r", stdin);
        }
    }
    // The texts are UTF-8; the console is given back its code page at the end.
    if (const UINT page = ::GetConsoleOutputCP(); page != 0 && page != CP_UTF8) {
        savedOutputCodePage = page;
        ::SetConsoleOutputCP(CP_UTF8);
        std::atexit(restoreOutputCodePage);
    }
}

} // namespace tarvolin
