#pragma once

#include "failure.h"
#include "filesystem.h"

#include <QByteArray>

#include <vector>

namespace tarvolin {

// Names of the folder's entries that are not folders and not hidden (dot names), as stored,
// sorted by sortNames. Only reads: what renames cut short left there (leftOversIn) is listed as
// any other entry, so whoever shows or renames the files tidies it first (tidyLeftOversIn).
Result<std::vector<QByteArray>> listFiles(const QByteArray &folder);

// How a listing shows what renames cut short left in the folder.
enum class LeftOversShown {
    AsTheyAre, // as any other entry of the folder
    AsTidied, // as tidyLeftOversIn will leave them: without the placeholders, each interrupted
              // file under the name it will get
};

// The folder's file names as listFiles gives them, and beside them, in no order, the names of
// its other entries ("." and ".." left out): everything a rename could run into. A probe, which
// must change nothing, lists the folder as the tidying will leave it.
struct FolderListing
{
    std::vector<QByteArray> files;
    std::vector<QByteArray> others;
    LeftOvers leftOvers; // AsTidied: the left-overs found on the disk
};
Result<FolderListing> listFolder(const QByteArray &folder, LeftOversShown shown);

// Names of the folder's subfolders that are not hidden, sorted by sortNames.
Result<std::vector<QByteArray>> listSubfolders(const QByteArray &folder);

// Names of all the folder's entries but "." and "..", hidden ones and folders included, sorted by
// their bytes.
Result<std::vector<QByteArray>> listNames(const QByteArray &folder);

// The process's current folder, native bytes.
Result<QByteArray> currentWorkingFolder();

// path as an absolute folder with every symbolic link resolved, ending with the separator; a
// relative path counts from the current folder. Fails where path is not a folder one can reach.
Result<QByteArray> absoluteFolder(const QByteArray &path);

// Orders names as the lists show them and as the run walks them: by sortKey (letter case
// ignored, "Ä" with "A", "ß" as "ss"), ties broken by the stored bytes, so that the order is
// total and stable.
void sortNames(std::vector<QByteArray> &names);

// A name together with the key sortNames orders it by, for keeping a list in that order one
// insertion at a time.
struct SortableName
{
    explicit SortableName(QByteArray storedName);

    QByteArray key;
    QByteArray name;

    friend bool operator<(const SortableName &a, const SortableName &b)
    {
        if (const int c = a.key.compare(b.key); c != 0) {
            return c < 0;
        }
        return a.name < b.name;
    }
};

} // namespace tarvolin
