#include "platform/win.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarvolin;

namespace {

struct Outcome
{
    DWORD exitCode = 0;
    std::string output;
};

// Runs the console program through cmd.exe, as a user types it, and collects what it writes.
Outcome runFromCmd(const std::wstring &arguments)
{
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    EXPECT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    std::wstring command
        = L"cmd.exe /c " + win::toWide(TARVOLIN_CONSOLE_PROGRAM) + L" " + arguments;
    PROCESS_INFORMATION process {};
    Outcome outcome;
    EXPECT_TRUE(::CreateProcessW(
        nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
    ::CloseHandle(writeEnd);
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        outcome.output.append(buffer, read);
    }
    ::CloseHandle(readEnd);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &outcome.exitCode);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return outcome;
}

} // namespace

TEST(WindowsTerminal, VersionAndHelpWriteTheirTextAndSucceed)
{
    const Outcome version = runFromCmd(L"--version");
    EXPECT_EQ(version.exitCode, 0u);
    EXPECT_EQ(version.output.rfind("Tarvolin 1.2", 0), 0u) << version.output;
    const Outcome help = runFromCmd(L"--help");
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_NE(help.output.find("--leerzeichen-weg"), std::string::npos) << help.output;
}

TEST(WindowsTerminal, AWrongCommandLineFailsWithTheUsage)
{
    const Outcome wrong = runFromCmd(L"--gibt-es-nicht");
    EXPECT_EQ(wrong.exitCode, 2u);
    EXPECT_EQ(wrong.output.rfind("tarvolin: ", 0), 0u) << wrong.output;
}

TEST(WindowsTerminal, OptionsOutsideAsciiArriveWhole)
{
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring folder = std::wstring(temp, n) + L"tarvolin-leer-\u00e4-"
        + std::to_wstring(::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const Outcome probe = runFromCmd(L"--gro\u00df --probe \"" + folder + L"\"");
    ::RemoveDirectoryW(folder.c_str());
    EXPECT_EQ(probe.exitCode, 0u) << probe.output;
    EXPECT_EQ(probe.output.find("tarvolin: "), std::string::npos) << probe.output;
}
