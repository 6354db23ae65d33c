#include "runwindow.h"

#include "platform/brokenpipe.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/filesystem.h"
#include "platform/systemend.h"
#include "renaming/renamelog.h"
#include "terminal/commandline.h"
#include "terminal/renametree.h"
#include "terminal/terminalmodes.h"
#include "terminal/terminalview.h"

#include <QFile>
#include <QLibrary>

#include <cstdio>
#include <vector>

namespace {

void print(tarvolin::StandardStream to, const QString &text)
{
    if (const std::unique_ptr<QIODevice> stream = tarvolin::openStandardStream(to)) {
        stream->write(text.toUtf8());
    }
}

// The terminal modes need no display and no event loop: Qt Core's types alone, without an
// application object, whose start costs more than a small folder's renames.
int runInTerminal(const tarvolin::CommandLine &line)
{
    tarvolin::ignoreBrokenPipe();
    // Ctrl-C or the system's end stop a run after the file in hand, with its log row.
    tarvolin::watchSystemEnd(&tarvolin::endWhileAsking);
    // The lines have a buffer of their own.
    const std::unique_ptr<QIODevice> out
        = tarvolin::openStandardStream(tarvolin::StandardStream::Output);
    const std::unique_ptr<QIODevice> err
        = tarvolin::openStandardStream(tarvolin::StandardStream::Error);
    QFile in;
    if (!out || !err || !in.open(stdin, QIODevice::ReadOnly)) {
        return tarvolin::exitUsage;
    }
    tarvolin::LineOutput lines(*out, tarvolin::outputIsTerminal());
    tarvolin::Console console { lines, *err, in, tarvolin::inputIsTerminal() };
    // The log is where the window keeps it; where the program's own folder cannot be found, in
    // the user's state folder.
    const QByteArray programmpfad = tarvolin::logFolderFor(tarvolin::programFolder());
    if (line.action == tarvolin::CommandLine::Action::Restore) {
        return tarvolin::restoreInTerminal(line, programmpfad, console);
    }
    if (line.action == tarvolin::CommandLine::Action::Links) {
        return tarvolin::linksInTerminal(line, console);
    }
    if (line.action == tarvolin::CommandLine::Action::Undo) {
        return tarvolin::undoInTerminal(line, console);
    }
    if (line.action == tarvolin::CommandLine::Action::Runs) {
        return tarvolin::runsInTerminal(console);
    }
    const tarvolin::SystemClock clock;
    if (line.subfolders || line.folderNames) {
        return tarvolin::renameTreeInTerminal(line, clock, programmpfad, console);
    }
    return tarvolin::renameInTerminal(line, clock, programmpfad, console);
}

// The window's library lies beside the program, whose folder is found with symbolic links
// resolved, as the launcher finds it.
int runWindow(int &argc, char **argv, const tarvolin::CommandLine &line)
{
    const tarvolin::Result<QByteArray> folder = tarvolin::programFolder();
    if (!folder) {
        print(tarvolin::StandardStream::Error,
            QStringLiteral("tarvolin: Das Fenster lässt sich nicht laden: der Ordner "
                           "des Programms ist nicht zu finden.\n"));
        return tarvolin::exitUsage;
    }
    QLibrary library(QFile::decodeName(*folder + TARVOLIN_WINDOW_LIBRARY));
    auto *run = reinterpret_cast<tarvolin::RunWindow *>(library.resolve(tarvolin::runWindowName));
    if (!run) {
        print(tarvolin::StandardStream::Error,
            QStringLiteral("tarvolin: Das Fenster lässt sich nicht laden: ") + library.errorString()
                + u'\n');
        return tarvolin::exitUsage;
    }
    return run(argc, argv, line.path);
}

} // namespace

int main(int argc, char **argv)
{
    using Action = tarvolin::CommandLine::Action;
    const std::vector<QByteArray> arguments = tarvolin::programArguments(argc, argv);
    std::vector<const char *> values;
    for (const QByteArray &argument : arguments) {
        values.push_back(argument.constData());
    }
    const tarvolin::CommandLine line
        = tarvolin::parseCommandLine(int(values.size()), values.data());
    if (line.action != Action::Window) {
        tarvolin::useStartingConsole();
    }
    switch (line.action) {
    case Action::Help:
        print(tarvolin::StandardStream::Output, tarvolin::commandLineHelp());
        return tarvolin::exitDone;
    case Action::Version:
        print(tarvolin::StandardStream::Output, tarvolin::versionText());
        return tarvolin::exitDone;
    case Action::Usage:
        print(tarvolin::StandardStream::Error,
            QStringLiteral("tarvolin: ") + line.problem + u'\n' + tarvolin::usageText());
        return tarvolin::exitUsage;
    case Action::Rename:
    case Action::Restore:
    case Action::Links:
    case Action::Undo:
    case Action::Runs:
        return runInTerminal(line);
    case Action::Window:
        break;
    }
    return runWindow(argc, argv, line);
}
