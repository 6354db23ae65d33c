/*
 * Runs the window's side of the program from a library the main program loads, and returns the
 * exit status. A missing display is answered first, with a hint on standard error. Otherwise the
 * application object, the German locale and Qt's translations are set up before the window is
 * built, and the event loop then runs until the user or the system ends the program.
 */
#include "runwindow.h"

#include "mainwindow/frm2.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "renaming/renamemode.h"
#include "terminal/commandline.h"
#include "toolkit/display.h"
#include "toolkit/systemend.h"

#include <QApplication>
#include <QIODevice>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <type_traits>

extern "C" Q_DECL_EXPORT int tarvolin_runWindow(
    int &argc, char **argv, const QByteArray &startFolder)
{
    // This has to come before QApplication, which aborts the process when it finds no display to
    // use.
    if (const QString missing = tarvolin::missingDisplay(); !missing.isEmpty()) {
        const QString terminalModes = tarvolin::modeOptionList(
            { QStringLiteral("--wiederherstellen") }, QStringLiteral(" und "));
        const QByteArray text = "tarvolin: " + missing.toUtf8()
            + " Das Fenster braucht eine Anzeige; im Terminal arbeitet Tarvolin mit "
            + terminalModes.toUtf8() + " (tarvolin --help).\n";
        if (const std::unique_ptr<QIODevice> err
            = tarvolin::openStandardStream(tarvolin::StandardStream::Error)) {
            err->write(text);
        }
        return tarvolin::exitUsage;
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvolin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVOLIN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tarvolin"));

    // The interface is German whatever the system's language, Qt's own texts (the context menu
    // of the help text, say) included.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTranslator qtTexts;
    // QLocale() is the default set just above, so this looks for the German file; if none loads,
    // Qt's own texts stay untranslated and the window still opens.
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }

    const tarvolin::SystemClock clock;
    tarvolin::frm2 window({ .clock = clock, .startFolder = startFolder });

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

// The caller casts the looked-up symbol to RunWindow unchecked, so a signature that drifts apart
// has to fail here, at compile time.
static_assert(std::is_same_v<decltype(tarvolin_runWindow), tarvolin::RunWindow>);
