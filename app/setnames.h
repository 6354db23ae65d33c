#pragma once

#include <QCoreApplication>
#include <QString>

namespace tarvolin {

// The program's name and version as Qt reports them, the same in the terminal and in the window.
inline void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tarvolin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2"));
}

} // namespace tarvolin
