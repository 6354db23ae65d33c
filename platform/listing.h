#pragma once

#include "failure.h"
#include "filesystem.h"

#include <QByteArray>

#include <vector>

namespace tarvolin {

// Names of the folder's entries that are not folders and not hidden (dot names), as stored,
// sorted by sortNames. What renames cut short left there (leftOversIn) is tidied first: a
// placeholder is removed, a file under its interrupted name is given the name it was to become,
// and listed. A name that merely looks like one of them is left alone.
Result<std::vector<QByteArray>> listFiles(const QByteArray &folder);

// What listing a folder does with a file left under its interrupted name.
enum class Interrupted {
    Finish, // give it the name it was to become, and list it
    Leave, // leave the disk as it is, and count the entry among the others
};

// The folder's file names as listFiles gives them, and beside them, in no order, the names of
// its other entries ("." and ".." left out): everything a rename could run into. A probe leaves
// the left-overs alone, since it must change nothing, and lists the folder as the tidying would
// leave it: without the placeholders, each interrupted file under the name it will get.
struct FolderListing
{
    std::vector<QByteArray> files;
    std::vector<QByteArray> others;
    LeftOvers leftOvers; // found on the disk; after a tidying, what it could not tidy
};
Result<FolderListing> listFolder(const QByteArray &folder, Interrupted interrupted);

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
