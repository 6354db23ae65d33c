#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace tarvolin {

// The log is text in the system's 8-bit character set: on Linux the names' own bytes, on Windows
// the ANSI code page, which cannot hold every name.

// text in the log's character set, where that holds every character of it exactly.
std::optional<QByteArray> inLogCharset(QByteArrayView text);

// The native bytes of text in the log's character set.
QByteArray fromLogCharset(QByteArrayView text);

// text as the terminal modes write it, where their character set holds every character of it
// exactly: UTF-8, on Linux a name's own bytes; on Windows every name but one with a lone
// surrogate, which UTF-8 has no bytes for.
std::optional<QByteArray> inTerminalCharset(QByteArrayView text);

} // namespace tarvolin
