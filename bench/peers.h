#pragma once

#include <QByteArray>

// Other programs doing the blank rule's job, run as a user would run them in the folder.
namespace tarvolin::bench {

// mmv '* * * *' '#1#2#3#4': every name of the benchmark holds three blanks.
void mmvWithoutBlanks(const QByteArray &folder);

// perl rename 's/ //g', given the names on its standard input, one a line: a command line cannot
// hold 100,000 of them.
void perlRenameWithoutBlanks(const QByteArray &folder, const QByteArray &lines);

} // namespace tarvolin::bench
