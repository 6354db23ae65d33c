#pragma once

#include "failure.h"

#include <QByteArray>

#include <vector>

namespace tarvolin {

// Names of the folder's entries that are not folders and not hidden (dot names), as stored,
// sorted by sortNames.
Result<std::vector<QByteArray>> listFiles(const QByteArray &folder);

// Names of the folder's subfolders that are not hidden, sorted by sortNames.
Result<std::vector<QByteArray>> listSubfolders(const QByteArray &folder);

// Orders names as the lists show them: letter case ignored, ties broken by the stored bytes, so
// that the order is total and stable.
void sortNames(std::vector<QByteArray> &names);

} // namespace tarvolin
