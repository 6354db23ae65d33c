#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// How GoogleTest shows names in its failure messages: bytes that are not printable escaped.
inline void PrintTo(const QByteArray &name, std::ostream *os)
{
    *os << '"' << name.toPercentEncoding(" /.-_()").constData() << '"';
}

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
