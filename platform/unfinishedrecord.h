#pragma once

#include "filesystem.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

// What the file-system services of every system share about renames cut short.
namespace tarvolin {

// Calls the hook that setRenameMomentHook set, where one is set.
void reachMoment(RenameMoment moment, const QByteArray &name);

// An entry of the record: a placeholder made for a rename from source, or a file given an
// interrupted name. Names and folders as hex, so that any byte of a name keeps the line whole.
struct RecordEntry
{
    char kind = 0; // 'R' a reserved name, 'I' an interrupted name
    QByteArray folder; // ending with the separator
    QByteArray name;
    QByteArray source; // 'R': the name the file had before the rename over the placeholder

    QByteArray line() const;
    static std::optional<RecordEntry> parse(QByteArrayView line);
};

// The entries of the record's text; a last line without its line end was cut short while it was
// written, and its step never began.
std::vector<RecordEntry> parseRecord(QByteArrayView text);

// The record's folder in the user's state folder, ending with the separator; empty where the
// user has none.
QByteArray recordFolder();
inline constexpr char recordFileName[] = "Unfertige_Umbenennungen.txt";

} // namespace tarvolin
