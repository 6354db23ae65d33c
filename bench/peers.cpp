/*
 * Runs other programs on a benchmark folder and times them, for comparison with the program's own
 * work. Everything goes through runIn(), which starts the program, feeds its standard input, waits
 * for its end and returns the seconds; a failed start or exit throws through check(), so a broken
 * run never yields a figure. The functions after it differ in the command line they build, and
 * peakKiBOf() drops the time and reads a memory figure instead.
 */
#include "peers.h"

#include "measurement.h"

#include "platform/posix.h"

#include <QFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

// POSIX leaves this declaration to the program. Passing it to the spawn gives the child the
// benchmark's own environment.
extern char **environ;

namespace tarvolin::bench {
namespace {

// Starts program (found on the PATH) in folder, hands it input on its standard input, and waits
// for its end. Standard output goes nowhere where quiet; standard error stays the benchmark's.
double runIn(const QByteArray &folder, const QString &program, const QStringList &arguments,
    const QByteArray &input = {}, bool quiet = false)
{
    // Owns the bytes that argv points into, so it must stay unchanged until the program is
    // started.
    std::vector<QByteArray> words { QFile::encodeName(program) };
    for (const QString &argument : arguments) {
        words.push_back(QFile::encodeName(argument));
    }
    std::vector<char *> argv;
    for (QByteArray &word : words) {
        argv.push_back(word.data());
    }
    // The spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    int toChild[2];
    // Close-on-exec keeps both pipe ends out of the started program, except for the copy made as
    // its standard input. If it inherited the write end, it would never see its input end.
    check(::pipe2(toChild, O_CLOEXEC) == 0, "a pipe to " + program.toStdString());
    const posix::Descriptor readEnd(toChild[0]);
    posix::Descriptor writeEnd(toChild[1]);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // Frees the actions on every way out, including a throw from check().
    const std::unique_ptr<posix_spawn_file_actions_t, int (*)(posix_spawn_file_actions_t *)> done(
        &actions, ::posix_spawn_file_actions_destroy);
    ::posix_spawn_file_actions_adddup2(&actions, readEnd.get(), STDIN_FILENO);
    if (quiet) {
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // The change of folder happens in the child alone; with an empty folder it stays in the
    // benchmark's working folder.
    if (!folder.isEmpty()) {
        ::posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    }

    // Started before the spawn, so the program's start counts as part of its time.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // The error number is the return value here, not errno.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    check(spawned == 0, program.toStdString() + " starts (make deps installs it)");
    // The child reads while the names go in: a pipe holds far fewer than 100,000 of them.
    for (qsizetype written = 0; written < input.size();) {
        const ssize_t n
            = ::write(writeEnd.get(), input.constData() + written, size_t(input.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        check(n > 0, "the names handed to " + program.toStdString());
        // A write may take only part of the input, so the next one goes on from there.
        written += n;
    }
    // Closing the pipe tells the child that its input is complete. Without this, a program that
    // reads to the end would wait forever, and so would the loop below.
    writeEnd.reset();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        check(errno == EINTR, "the end of " + program.toStdString());
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An end by a signal counts as a failure too.
    check(WIFEXITED(status) && WEXITSTATUS(status) == 0,
        program.toStdString() + " ends without failure");
    return seconds;
}

} // namespace

double mmvWithoutBlanks(const QByteArray &folder)
{
    // Each #n stands for what the n-th * matched, so "a b c d" becomes "abcd". Names with fewer
    // than three blanks do not match.
    return runIn(
        folder, QStringLiteral("mmv"), { QStringLiteral("* * * *"), QStringLiteral("#1#2#3#4") });
}

double perlRenameWithoutBlanks(const QByteArray &folder, const QByteArray &lines)
{
    // Given no names as arguments, the program reads them from its standard input, one on each
    // line.
    return runIn(folder, QStringLiteral("file-rename"), { QStringLiteral("s/ //g") }, lines);
}

double mmvToLowerCase(const QByteArray &folder)
{
    // #l1 is the text matched by the first * in lower case.
    return runIn(folder, QStringLiteral("mmv"), { QStringLiteral("*"), QStringLiteral("#l1") });
}

double perlRenameToLowerCase(const QByteArray &folder, const QByteArray &lines)
{
    // Only the letters A to Z are changed; an umlaut stays as it is.
    return runIn(folder, QStringLiteral("file-rename"), { QStringLiteral("y/A-Z/a-z/") }, lines);
}

double copyInto(
    const QByteArray &folder, const std::vector<QByteArray> &names, const QByteArray &to)
{
    // After -- a name that starts with a dash is still taken as a name. The names are relative to
    // folder, where cp runs, and the target has to come last.
    QStringList arguments = { QStringLiteral("-r"), QStringLiteral("--") };
    for (const QByteArray &name : names) {
        arguments << QFile::decodeName(name);
    }
    return runIn(folder, QStringLiteral("cp"), arguments << QFile::decodeName(to));
}

double mmvToUpperCase(const QByteArray &folder)
{
    return runIn(folder, QStringLiteral("mmv"), { QStringLiteral("*"), QStringLiteral("#u1") });
}

double perlRenameToUpperCase(const QByteArray &folder, const QByteArray &lines)
{
    return runIn(folder, QStringLiteral("file-rename"), { QStringLiteral("y/a-z/A-Z/") }, lines);
}

double tarvolinInTerminal(
    const QByteArray &folder, const QString &program, const QStringList &arguments)
{
    // The folder is both the working folder and the last argument.
    return runIn(folder, program, arguments + QStringList { QFile::decodeName(folder) }, {}, true);
}

double runProgram(const QString &program, const QStringList &arguments)
{
    return runIn({}, program, arguments, {}, true);
}

long peakKiBOf(const QByteArray &folder, const QString &program, const QStringList &arguments)
{
    // The system counts a child's peak from the process it was started from, and this one holds
    // the whole benchmark: a small process in between starts the program.
    QTemporaryFile figure;
    // The file gets its name only on opening, and the name is needed for the command line below.
    check(figure.open(), "a file for the peak memory figure");
    // The helper ends with the status of the program it ran, so runIn() notices a failure of
    // either.
    runIn(folder, QStringLiteral(TARVOLIN_PEAK),
        QStringList { figure.fileName(), program } + arguments, {}, true);
    bool ok = false;
    // The helper writes into this same file, so the handle opened above reads the figure from the
    // start. An empty or garbled figure leaves ok false.
    const long kib = figure.readAll().trimmed().toLong(&ok);
    check(ok && kib > 0, "the peak memory of " + program.toStdString());
    return kib;
}

} // namespace tarvolin::bench
