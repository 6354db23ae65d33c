#include "mainwindow/frm2.h"
#include "platform/clock.h"
#include "platform/toolkit/systemend.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvolin"));
    QApplication::setApplicationVersion(QStringLiteral("1.2"));
    QApplication::setDesktopFileName(QStringLiteral("tarvolin"));

    // The interface is German whatever the system's language, Qt's own texts (the context menu
    // of the help text, say) included.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }

    const tarvolin::SystemClock clock;
    tarvolin::frm2 window({ clock });

    // The system may end the program at any time; only the user's close through the frame is
    // refused.
    const tarvolin::SystemEnd systemEnd;
    QObject::connect(&systemEnd, &tarvolin::SystemEnd::requested, &window, [&window] {
        window.endBySystem();
        window.close();
        QCoreApplication::quit();
    });

    window.show();
    return QApplication::exec();
}
