#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

class QIODevice;

namespace tarvolin {

// The program's arguments as native bytes, the program's own name first. On Windows they come
// from the wide command line, so that a folder name outside the code page arrives whole.
std::vector<QByteArray> programArguments(int argc, char **argv);

// Whether standard input is a terminal (a console) a person types at.
bool inputIsTerminal();
// Whether standard output is a terminal (a console) a person reads.
bool outputIsTerminal();

// Sends standard output and error to the console the program was started from, where they go
// nowhere else: a Windows program of the window subsystem started from cmd.exe has none of its
// own.
void useStartingConsole();

// Standard output or error, written with UTF-8 text (names in the native bytes, on Windows WTF-8)
// and unbuffered. Into a pipe or a file the bytes go as they are; to a Windows console as UTF-16
// (WriteConsoleW), whatever its code page, so that every name shows as it is called.
enum class StandardStream { Output, Error };
std::unique_ptr<QIODevice> openStandardStream(StandardStream which);

} // namespace tarvolin
