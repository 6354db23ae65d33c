#pragma once

#include "renameview.h"

#include "platform/failure.h"
#include "platform/filesystem.h"
#include "platform/nameindex.h"
#include "platform/nativename.h"
#include "platform/storeprobe.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tarvolin {

// What the run behind "&Go !" will do with one listed file.
enum class Outcome : unsigned char {
    Renamed, // gets neuername
    Unchanged, // already in the chosen form
    Taken, // neuername is taken by the entry inTheWay
    Impossible, // neuername cannot name a file: empty, "." or ".."
    Unreachable, // the system would not let other programs reach a file of that name
    TooLong, // neuername is longer than the store takes
    ReadOnly, // the folder's entries cannot be renamed
};

struct Forecast
{
    QByteArray neuername;
    Outcome outcome = Outcome::Unchanged;
    // For taken: the entry holding the name at that point of the run, and where that entry got
    // its name earlier in the same run, the name it is listed under.
    QByteArray inTheWay;
    QByteArray inTheWayBefore;

    bool refused() const { return outcome != Outcome::Renamed && outcome != Outcome::Unchanged; }
};

// A folder as a run will meet it: the names of all its entries and how its store treats names.
struct FolderState
{
    NameIndex entries;
    StoreTraits store;
};

// Probes the store of pfad, whose file list shows files and whose other entries (folders,
// hidden entries) are others. Looks only: nothing on the disk changes.
Result<FolderState> folderState(const QByteArray &pfad, const std::vector<QByteArray> &files,
    const std::vector<QByteArray> &others);
// The same through the open folder, never by its path.
Result<FolderState> folderState(const Folder &folder, const std::vector<QByteArray> &files,
    const std::vector<QByteArray> &others);

// What a run of mode over files, taken in this order as the run walks the file list, does with
// each of them. Uses the run's own rules and its own test of a taken name.
std::vector<Forecast> forecast(
    RenameMode mode, const std::vector<QByteArray> &files, const FolderState &state);
// The same into result, whose storage is used again: for a large folder, fresh memory costs as
// much as the prediction itself.
void forecast(RenameMode mode, const std::vector<QByteArray> &files, const FolderState &state,
    std::vector<Forecast> &result);

// Lists pfad as the file list shows it once its left-overs are tidied, but changing nothing on the
// disk (an interrupted change of letter case stays as it is, in the way of its name), and predicts
// a run of mode over it.
struct Preview
{
    std::vector<QByteArray> files;
    std::vector<Forecast> forecasts;
    // What renames cut short left there, which is tidied before a run lists the folder.
    LeftOvers leftOvers;
};
Result<Preview> previewFolder(const QByteArray &pfad, RenameMode mode);

// What becomes of the file, in words: the new name, "bleibt unverändert", or why not.
QString outcomeText(const Forecast &forecast, const StoreTraits &store);

// Why no rename makes name, in words the forecast and the run's refusal share: "„CON.txt“ ist
// unter Windows der Name eines Geräts".
QString unreachableText(const QByteArray &name, UnreachableName why);

} // namespace tarvolin
