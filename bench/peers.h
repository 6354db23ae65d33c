#pragma once

#include <QByteArray>
#include <QStringList>

#include <vector>

// Other programs doing the rules' job, run as a user would run them in the folder, and the program
// itself in a terminal. Each is started straight from this process and waited for; each returns
// the seconds it took from its start to its end.
namespace tarvolin::bench {

// mmv '* * * *' '#1#2#3#4': every name of the benchmark holds three blanks.
double mmvWithoutBlanks(const QByteArray &folder);

// perl rename 's/ //g', given the names on its standard input, one a line: a command line cannot
// hold 100,000 of them.
double perlRenameWithoutBlanks(const QByteArray &folder, const QByteArray &lines);

// mmv '*' '#l1': every name in lower case.
double mmvToLowerCase(const QByteArray &folder);

// perl rename 'y/A-Z/a-z/', given the names on its standard input as above.
double perlRenameToLowerCase(const QByteArray &folder, const QByteArray &lines);

// mmv '*' '#u1': every name in upper case.
double mmvToUpperCase(const QByteArray &folder);

// perl rename 'y/a-z/A-Z/', given the names on its standard input as above.
double perlRenameToUpperCase(const QByteArray &folder, const QByteArray &lines);

// The program as a script runs it: program with arguments and the folder, its lines going
// nowhere. Throws unless it ends with exit status 0.
double tarvolinInTerminal(
    const QByteArray &folder, const QString &program, const QStringList &arguments);

// program started with arguments in the current folder, its lines going nowhere. Throws unless it
// ends with exit status 0.
double runProgram(const QString &program, const QStringList &arguments);

// cp -r of the folders names (in folder) into the folder to, as one process.
double copyInto(
    const QByteArray &folder, const std::vector<QByteArray> &names, const QByteArray &to);

// The peak resident memory in KiB of program run with arguments in folder, its lines going
// nowhere. Throws unless it ends with exit status 0.
long peakKiBOf(const QByteArray &folder, const QString &program, const QStringList &arguments);

} // namespace tarvolin::bench
