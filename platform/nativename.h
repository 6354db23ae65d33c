#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tarvolin {

// File names and paths are carried as the bytes the file system stores, from listing to rename
// to log. They are decoded only to be shown.

// The path separator of this platform.
#ifdef _WIN32
inline constexpr char separator = '\\';
#else
inline constexpr char separator = '/';
#endif

// The length of the root an absolute path starts with: 1 for "/", 3 for a drive's "C:\"; 0
// where path starts with none.
qsizetype rootLength(QByteArrayView path);

// The name as a person reads it, on one line: bytes that are not valid UTF-8 show as U+FFFD,
// control characters as the log's escapes for them ("\n", "\t", "\x1b", ...).
QString displayName(QByteArrayView name);

// The path as a person reads it, with the native separator.
QString displayPath(QByteArrayView path);

// A path as Qt gives it, with "/" or the native separator, in the native bytes and separator.
QByteArray nativePath(const QString &path);

// Whether name can be the name of an entry of a folder: not empty, not "." or "..", no separator
// and no NUL byte inside. Anything else would name the folder itself, its parent, or a path
// elsewhere.
bool isPlainName(QByteArrayView name);

// Why other programs could not reach a file of this name, though its store holds it: on Windows
// a trailing dot or blank, which Win32 cuts off every name it is given, and the names of devices
// (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without an extension), for which Win32
// opens the device in every folder. Linux has none. No rename makes such a name; a file that has
// one already is reached exactly.
enum class UnreachableName : unsigned char { TrailingDot, TrailingBlank, DeviceName };
std::optional<UnreachableName> unreachableName(QByteArrayView name);

// path with exactly one separator at its end.
QByteArray withTrailingSeparator(QByteArray path);

} // namespace tarvolin
