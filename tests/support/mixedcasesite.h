#pragma once

#include "tempdir.h"

#include <QByteArray>

#include <map>

namespace tarvolin::test {

// A site whose picture, style and gallery folders and pages have names as a camera and Windows
// give them, with references in several forms: root-relative and relative, percent-encoded, in a
// srcset, in a style sheet, one that misses its file by letter case, one in a comment. Made as
// "site" in work; returns its path, ending with the separator.
QByteArray mixedCaseSite(const TempDir &work);

// Every entry under folder (ending with the separator), its content too, and those of its
// subfolders, each named from folder with "/" between the names whatever the system's separator.
std::map<QByteArray, QByteArray> snapshot(const QByteArray &folder);

} // namespace tarvolin::test
