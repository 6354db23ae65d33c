#pragma once

#include <QByteArray>

#include <vector>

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
// own. Text goes out as UTF-8.
void useStartingConsole();

} // namespace tarvolin
