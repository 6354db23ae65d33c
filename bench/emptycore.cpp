// The yardstick for the program's start without a window: a program that links Qt Core, prints
// one line with it and ends.

#include <QString>

#include <cstdio>

int main()
{
    const QByteArray line = (QStringLiteral("Qt ") + QLatin1StringView(qVersion())).toUtf8();
    std::puts(line.constData());
    return 0;
}
