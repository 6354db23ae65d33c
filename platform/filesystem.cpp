#include "filesystem.h"

namespace tarvolin {
namespace {

// Begins with a dot, so that the file lists leave it out until it is finished.
constexpr QByteArrayView interruptedPrefix = ".tarvolin~";

} // namespace

QByteArray Folder::interruptedName(const QByteArray &newName)
{
    return interruptedPrefix.toByteArray() + newName;
}

QByteArray Folder::nameAfterInterruption(const QByteArray &name)
{
    if (name.size() <= interruptedPrefix.size() || !name.startsWith(interruptedPrefix)) {
        return {};
    }
    return name.mid(interruptedPrefix.size());
}

} // namespace tarvolin
