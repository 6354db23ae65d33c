#pragma once

#include <QByteArray>

namespace tarvolin::test {

// Gives everyone the right to change the file or folder at path, as a folder shared on the machine
// has it (Wine keeps it as the Linux mode).
void letEveryoneWrite(const QByteArray &path);
// Gives the file or folder at path back to the user and the system alone.
void letTheUserAloneWrite(const QByteArray &path);

} // namespace tarvolin::test
