/*
 * Hands the bytes through unchanged both ways, so every text fits and no caller here gets nullopt.
 */
#include "logcharset.h"

namespace tarvolin {

std::optional<QByteArray> inLogCharset(QByteArrayView text)
{
    return text.toByteArray();
}

QByteArray fromLogCharset(QByteArrayView text)
{
    return text.toByteArray();
}

std::optional<QByteArray> inTerminalCharset(QByteArrayView text)
{
    return text.toByteArray();
}

} // namespace tarvolin
