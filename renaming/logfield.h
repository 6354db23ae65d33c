#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace tarvolin {

// How a full old path stands in a log row. A path without control bytes (below 32, and 127) is
// written as its bytes. One with them is quoted, so that a line feed or carriage return in a name
// can neither split a row nor forge one: a double quote, the path with \\ \" \n \r \t and \xHH
// (two lower-case hex digits) for the other control bytes, a closing double quote. The field is
// in the log's character set (platform/logcharset.h); a character that it cannot hold (on Windows,
// one outside the ANSI code page, or a lone surrogate) makes the field quoted too, and stands in
// it as \u{H...}, its code point in lower-case hex. A real full path starts with the separator or
// a drive letter, so a field that starts with a double quote is always quoted.
QByteArray logField(const QByteArray &path);

// How a name or path stands in a line of the terminal modes: as logField writes it, but in the
// terminal's character set (inTerminalCharset), UTF-8, not the log's.
QByteArray terminalField(const QByteArray &path);

// The path that logField wrote: the field itself where it is not quoted. Empty where a quoted
// field is cut off or holds an escape that logField never writes.
std::optional<QByteArray> pathFromLogField(QByteArrayView field);

} // namespace tarvolin
