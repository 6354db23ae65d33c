#pragma once

#include <QByteArray>

namespace tarvolin::test {

// Removes folder with everything in it, by the names' bytes: QDir skips names that are not valid
// UTF-8.
void removeTree(const QByteArray &folder);

} // namespace tarvolin::test
