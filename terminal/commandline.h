#pragma once

#include "renaming/renameview.h"

#include <QByteArray>
#include <QString>

namespace tarvolin {

// Exit statuses of the program.
inline constexpr int exitDone = 0; // every file done, every row restored or skipped
inline constexpr int exitRefused = 1; // some files or rows were refused
inline constexpr int exitUsage = 2; // a wrong command line, a folder or log that cannot be read

// What the command line asks for.
struct CommandLine
{
    enum class Action {
        Window, // the main window, in folder where one is given
        Rename, // the run of mode over folder, in the terminal
        Restore, // blanks put back from the log file, or the program's own log
        Undo, // the renames of a run taken back: the newest, or the one path names
        Runs, // the runs that can be undone
        Links, // the references of the site's pages in folder, and with probe what mode does
        Help,
        Version,
        Usage, // a wrong command line: problem says what is wrong
    };

    Action action = Action::Window;
    RenameMode mode = RenameMode::optklein;
    bool modeGiven = false; // with Links: a mode was given
    bool probe = false; // report only, touch nothing
    bool yes = false; // blank removal without the question
    bool subfolders = false; // with Rename (and Links with a mode): every folder below folder too
    bool folderNames = false; // with Rename (and Links with a mode): the names of the folders too
    bool mendLinks = false; // with Rename: the references of the site's pages written anew
    // The folder, the log file, or the run to undo (its number in the list of runs or its name);
    // native bytes, empty where none is given.
    QByteArray path;
    QString problem;
};

// Reads the program's arguments (argv[0] is the program). The folder and the log file are taken
// as the bytes the system passed, so that a name that is not valid UTF-8 still names its file.
CommandLine parseCommandLine(int argc, const char *const *argv);

// The German texts of --help and --version, and the short usage shown after a wrong command line.
QString commandLineHelp();
QString versionText();
QString usageText();

} // namespace tarvolin
