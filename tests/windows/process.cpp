/*
 * Runs a command line to its end without a time limit, so a program that hangs blocks the caller.
 */
#include "process.h"

#include <windows.h>

namespace tarvolin::test {

std::optional<unsigned long> exitCodeOf(std::wstring command)
{
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    // CreateProcessW may write into this buffer, so it gets the function's own copy.
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
            &startup, &process)) {
        return std::nullopt;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return code;
}

} // namespace tarvolin::test
