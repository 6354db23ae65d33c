#pragma once

#include <QByteArray>
#include <QStringList>

// Other programs doing the rules' job, run as a user would run them in the folder, and the program
// itself in a terminal.
namespace tarvolin::bench {

// mmv '* * * *' '#1#2#3#4': every name of the benchmark holds three blanks.
void mmvWithoutBlanks(const QByteArray &folder);

// perl rename 's/ //g', given the names on its standard input, one a line: a command line cannot
// hold 100,000 of them.
void perlRenameWithoutBlanks(const QByteArray &folder, const QByteArray &lines);

// mmv '*' '#l1': every name in lower case.
void mmvToLowerCase(const QByteArray &folder);

// perl rename 'y/A-Z/a-z/', given the names on its standard input as above.
void perlRenameToLowerCase(const QByteArray &folder, const QByteArray &lines);

// The program as a script runs it: program with arguments and the folder, its lines going
// nowhere. Throws unless it ends with exit status 0.
void tarvolinInTerminal(
    const QByteArray &folder, const QString &program, const QStringList &arguments);

} // namespace tarvolin::bench
