#pragma once

#include "platform/filesystem.h"
#include "renaming/preview.h"

#include <QByteArray>

#include <vector>

namespace tarvolin {

class Clock;
class TerminalView;
struct CommandLine;
struct Console;

// The run of the command line's mode over its folder's files and, with subfolders, over those of
// every folder below it; with folderNames over the folders' names too. The walk goes depth first
// and leaves hidden folders, symbolic links to folders and other file systems alone. Each folder
// is one run of the same core as a single folder, its files first and then its subfolders, after
// everything inside them, so that no path goes stale; it prints what a single folder prints,
// named, and the end the sums. The blank rule asks once for the whole tree. With probe only what
// it would do, by the preview's forecast of each folder. Returns the exit status.
int renameTreeInTerminal(
    const CommandLine &line, const Clock &clock, const QByteArray &programmpfad, Console &console);

// What the probe tells of one folder.
struct Foretold
{
    qsizetype progress = 0; // what the progress label would show at the end
    qsizetype refused = 0;
};

// Tells what the tidying before a run will do about what runs cut short left in a folder.
void tellLeftOvers(const LeftOvers &found, Console &console);

// Tells through view, line by line as the run would, what the forecasts of files say; under the
// blank rule the progress counts the files that lose blanks, as the run's label does.
Foretold foretellInTerminal(const std::vector<QByteArray> &files,
    const std::vector<Forecast> &forecasts, RenameMode mode, TerminalView &view);

} // namespace tarvolin
