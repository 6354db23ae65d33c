#include "platform/win.h"
#include "process.h"
#include "support/mixedcasesite.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <map>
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
    // The journals' folder of Windows, not that of Linux.
    EXPECT_NE(help.output.find("%LOCALAPPDATA%\\tarvolin\\Laeufe\\."), std::string::npos)
        << help.output;
    EXPECT_EQ(help.output.find("~/.local"), std::string::npos) << help.output;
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

// A folder with names outside every code page, for the program to tell of.
struct NamedFolder
{
    NamedFolder() { dir.createFile("Bild \xce\xa9 \xc3\xa4.jpg"); }
    // Without its last separator, which would escape the closing quote of the argument.
    std::wstring path() const { return win::toWide(dir.path().chopped(1)); }
    const test::TempDir dir;
};

// Into a pipe the names and the messages go as UTF-8, in one stream.
TEST(WindowsTerminal, NamesAndMessagesGoIntoAPipeAsUtf8)
{
    const NamedFolder folder;
    const Outcome probe = runFromCmd(L"--gro\u00df --probe \"" + folder.path() + L"\"");
    EXPECT_EQ(probe.exitCode, 0u) << probe.output;
    EXPECT_NE(probe.output.find("Bild \xce\xa9 \xc3\xa4.jpg -> BILD \xce\xa9 \xc3\x84.JPG\n"),
        std::string::npos)
        << probe.output;
    EXPECT_NE(probe.output.find("Probe, nichts wurde ge\xc3\xa4ndert."), std::string::npos)
        << probe.output;
}

// To a console they go as UTF-16, whatever its code page: here 850, which has no "Ω". Wine keeps
// a console's screen only where it can show it, on the X display the runner gives this test.
TEST(WindowsTerminal, NamesAndMessagesReachAConsoleWhole)
{
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    ::SetConsoleOutputCP(850);
    const HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    const NamedFolder folder;
    std::wstring command = win::toWide(TARVOLIN_CONSOLE_PROGRAM) + L" --gro\u00df --probe \""
        + folder.path() + L"\"";
    const std::optional<unsigned long> exitCode = test::exitCodeOf(std::move(command));
    ASSERT_TRUE(exitCode.has_value());
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen, &info));
    std::wstring shown(size_t(info.dwSize.X) * size_t(info.dwCursorPosition.Y + 1), L' ');
    DWORD read = 0;
    ASSERT_TRUE(
        ::ReadConsoleOutputCharacterW(screen, shown.data(), DWORD(shown.size()), {}, &read));
    ::CloseHandle(screen);
    ::FreeConsole();
    EXPECT_EQ(*exitCode, 0u);
    EXPECT_NE(shown.find(L"Bild \u03a9 \u00e4.jpg -> BILD \u03a9 \u00c4.JPG"), std::wstring::npos)
        << win::fromWide(shown).toStdString();
    EXPECT_NE(shown.find(L"Probe, nichts wurde ge\u00e4ndert."), std::wstring::npos)
        << win::fromWide(shown).toStdString();
}

// A page in a subfolder is judged as on Linux: its references find their files, the summary's
// counts agree with its lines.
TEST(WindowsTerminal, TheLinkCheckJudgesPagesInSubfoldersAsOnLinux)
{
    const test::TempDir dir;
    dir.createFile("index.html", "<img src=\"Bild.JPG\">");
    dir.createFile("Bild.JPG");
    const QByteArray galerie = dir.createFolder("galerie");
    test::createFileIn(galerie, "seite.html",
        "<img src=\"../Bild.JPG\"> <img src=\"../bild.jpg\"> <img src=\"Foto.jpg\">");
    test::createFileIn(galerie, "Foto.JPG");
    const Outcome check
        = runFromCmd(L"--verweise --klein --probe \"" + win::toWide(dir.path().chopped(1)) + L"\"");
    EXPECT_EQ(check.exitCode, 1u) << check.output;
    EXPECT_EQ(check.output,
        "index.html:1: \xe2\x80\x9e"
        "Bild.JPG\xe2\x80\x9c passt danach nicht mehr\n"
        "galerie/seite.html:1: \xe2\x80\x9e../Bild.JPG\xe2\x80\x9c passt danach nicht mehr\n"
        "galerie/seite.html:1: \xe2\x80\x9e../bild.jpg\xe2\x80\x9c findet keine Datei, sie "
        "hei\xc3\x9ft "
        "\xe2\x80\x9e"
        "Bild.JPG\xe2\x80\x9c; passt danach\n"
        "galerie/seite.html:1: \xe2\x80\x9e"
        "Foto.jpg\xe2\x80\x9c findet keine Datei, sie hei\xc3\x9ft \xe2\x80\x9e"
        "Foto.JPG\xe2\x80\x9c\n"
        "Seiten: 2, Verweise: 4, ohne Datei: 2\n"
        "Probe, nichts wurde ge\xc3\xa4ndert. Danach repariert: 1, kaputt: 2, weiter ohne Datei: "
        "1\n");
}

// A run from the console is kept: --läufe lists it, --rückgängig --probe tells what the undo
// would do, --rückgängig undoes it, and the undo is the newest run then.
TEST(WindowsTerminal, ARunIsListedAndUndone)
{
    const test::TempDir dir;
    dir.createFile("Mein Bild.JPG");
    dir.createFile("Urlaub.JPG");
    const std::wstring folder = win::toWide(dir.path().chopped(1));
    const Outcome run = runFromCmd(L"--klein \"" + folder + L"\"");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    ASSERT_EQ(dir.entries(), (std::vector<QByteArray> { "mein bild.jpg", "urlaub.jpg" }));

    const Outcome runs = runFromCmd(L"--l\u00e4ufe");
    EXPECT_EQ(runs.exitCode, 0u) << runs.output;
    // Under the head, the run: its number, its date as German writes it, two files, the mode,
    // and last the folder.
    const size_t first = runs.output.find('\n') + 1;
    EXPECT_EQ(runs.output.compare(first, 5, "  1  "), 0) << runs.output;
    EXPECT_EQ(runs.output.substr(first + 7, 1), ".") << runs.output;
    EXPECT_EQ(runs.output.substr(first + 10, 1), ".") << runs.output;
    EXPECT_NE(runs.output.find("      2  klein  "), std::string::npos) << runs.output;
    EXPECT_NE(runs.output.find("  " + dir.path().toStdString()), std::string::npos) << runs.output;

    const Outcome probe = runFromCmd(L"--r\u00fcckg\u00e4ngig --probe");
    EXPECT_EQ(probe.exitCode, 0u) << probe.output;
    EXPECT_NE(probe.output.find(dir.path().toStdString() + "urlaub.jpg -> Urlaub.JPG\n"),
        std::string::npos)
        << probe.output;
    EXPECT_EQ(dir.entries(), (std::vector<QByteArray> { "mein bild.jpg", "urlaub.jpg" }));

    const Outcome undo = runFromCmd(L"--rueckgaengig");
    EXPECT_EQ(undo.exitCode, 0u) << undo.output;
    EXPECT_NE(undo.output.find("R\xc3\xbc"
                               "ckg\xc3\xa4ngig gemacht: 2, \xc3\xbc"
                               "bersprungen: 0"),
        std::string::npos)
        << undo.output;
    EXPECT_EQ(dir.entries(), (std::vector<QByteArray> { "Mein Bild.JPG", "Urlaub.JPG" }));
    const Outcome after = runFromCmd(L"--laeufe");
    EXPECT_NE(after.output.find("r\xc3\xbc"
                                "ckg\xc3\xa4ngig von "),
        std::string::npos)
        << after.output;
}

// The site of the Linux suite mended through the console program as on Linux: every reference the
// run breaks rewritten, each page differing only in its references, and the undo giving every name
// and every byte back; the undo undone is the run again, pages and all, and undone once more all
// is as before: a page the run renamed and rewrote is known by each number it had.
TEST(WindowsTerminal, MendingRewritesTheReferencesAndTheUndoGivesEverythingBack)
{
    const test::TempDir work;
    const QByteArray site = test::mixedCaseSite(work);
    const auto before = test::snapshot(work.path());
    const std::wstring mend = L"--klein --unterordner --ordnernamen --verweise-anpassen \""
        + win::toWide(site.chopped(1)) + L"\"";

    const Outcome foretold = runFromCmd(L"--probe " + mend);
    EXPECT_EQ(foretold.exitCode, 0u) << foretold.output;
    EXPECT_NE(
        foretold.output.find("Seiten anzupassen: 3, Verweise anzupassen: 7\n"), std::string::npos)
        << foretold.output;
    EXPECT_EQ(test::snapshot(work.path()), before);

    const Outcome mended = runFromCmd(mend);
    EXPECT_EQ(mended.exitCode, 0u) << mended.output;
    EXPECT_NE(mended.output.find("Seiten angepasst: 3, Verweise angepasst: 7\n"), std::string::npos)
        << mended.output;
    const std::map<QByteArray, QByteArray> after = test::snapshot(work.path());
    EXPECT_EQ(after,
        (std::map<QByteArray, QByteArray> {
            { "site/bilder/foto.jpg", "foto" },
            { "site/bilder/urlaub.jpg", "urlaub" },
            { "site/galerie/seite 1.html",
                "<img src=\"../bilder/urlaub.jpg\">\r\n<img srcset=\"../bilder/foto.jpg "
                "2x\">\r\n" },
            { "site/index.html",
                "<!DOCTYPE html>\n<html><head><link rel=\"stylesheet\" href=\"stil/haupt.css\">"
                "</head>\n<body>\n<img src=\"bilder/urlaub.jpg\" alt=\"Urlaub &amp; Meer\">\n"
                "<a href=\"galerie/seite%201.html#oben\">Galerie</a>\n"
                "<img src=\"/bilder/foto.jpg\">\n"
                "<!-- <img src=\"Bilder/Urlaub.JPG\"> -->\n</body></html>\n" },
            { "site/stil/haupt.css", "body { background: url(\"../bilder/urlaub.jpg\") }\n" },
        }));
    const Outcome checked = runFromCmd(L"--verweise \"" + win::toWide(site.chopped(1)) + L"\"");
    EXPECT_EQ(checked.exitCode, 0u) << checked.output;

    const Outcome undone = runFromCmd(L"--rueckgaengig");
    EXPECT_EQ(undone.exitCode, 0u) << undone.output;
    EXPECT_EQ(test::snapshot(work.path()), before) << undone.output;
    const Outcome redone = runFromCmd(L"--rueckgaengig");
    EXPECT_EQ(redone.exitCode, 0u) << redone.output;
    EXPECT_EQ(test::snapshot(work.path()), after) << redone.output;
    const Outcome undoneAgain = runFromCmd(L"--rueckgaengig");
    EXPECT_EQ(undoneAgain.exitCode, 0u) << undoneAgain.output;
    EXPECT_EQ(test::snapshot(work.path()), before) << undoneAgain.output;
}
