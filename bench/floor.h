#pragma once

#include <QByteArray>

#include <vector>

// The floor: what the system calls alone cost for the same work, written as plainly as C allows.
// The program is measured against these.
namespace tarvolin {
class RunJournal;
}

namespace tarvolin::bench {

// Renames every name of folder (ending with the separator) to its ASCII lower-case form with
// renameat2(RENAME_NOREPLACE). Returns the number of renames that failed. With a journal, each
// rename's row goes into it first, as the program's run writes it.
int floorLowerCase(
    const QByteArray &folder, const std::vector<QByteArray> &names, RunJournal *journal = nullptr);

// Renames every name of folder to its ASCII lower-case form in two plain renames through the
// temporary name ".t", as a change of letter case takes on a store that ignores case. Returns the
// number of renames that failed.
int floorLowerCaseThroughTemporary(const QByteArray &folder, const std::vector<QByteArray> &names);

// The same change with the system calls that never replace, on a store that knows neither
// RENAME_NOREPLACE nor hard links: through the name ".tarvolin~" and the new name, each of the
// two renames over an empty file made under its new name with mknodat, which fails where the
// name is taken. Returns the number of steps that failed.
int floorLowerCaseReservedThroughTemporary(
    const QByteArray &folder, const std::vector<QByteArray> &names);

// Renames every name of folder to the name without blanks. Unless logPath is empty, for each name
// that had one it opens logPath for appending, writes one row of date, time and old path, and
// closes it. Returns the number of renames that failed.
int floorBlanks(
    const QByteArray &folder, const std::vector<QByteArray> &names, const QByteArray &logPath = {});

// Reads the folder's names with readdir, leaving out dot names and folders, and sorts them as the
// file list does (sortNames).
std::vector<QByteArray> bareListing(const QByteArray &folder);

// Goes down a tree of folders inside each other below folder, each holding one file and the
// next folder (addDeepTree): in each, readdir of its entries, where rename the renameat2 of its
// file to the ASCII lower-case name, and openat of the folder inside it without following a
// link. Returns the number of folders gone through.
int floorDeepTree(const QByteArray &folder, bool rename);

// Reads the tree below folder with readdir, leaving out dot names, and every ".html" file in it
// whole with open, read and close. Returns the number of pages read.
int bareSiteRead(const QByteArray &folder);

} // namespace tarvolin::bench
