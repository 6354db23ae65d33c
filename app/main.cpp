#include "mainwindow/frm2.h"
#include "platform/brokenpipe.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/filesystem.h"
#include "platform/nativename.h"
#include "platform/systemend.h"
#include "platform/toolkit/display.h"
#include "platform/toolkit/systemend.h"
#include "renaming/renamelog.h"
#include "terminal/commandline.h"
#include "terminal/terminalmodes.h"
#include "terminal/terminalview.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <vector>

namespace {

void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tarvolin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2"));
}

void print(FILE *to, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

// The terminal modes need no display: only Qt Core is started.
int runInTerminal(int argc, char **argv, const tarvolin::CommandLine &line)
{
    QCoreApplication app(argc, argv);
    setNames();
    tarvolin::ignoreBrokenPipe();
    // Ctrl-C or the system's end stop a run after the file in hand, with its log row.
    tarvolin::watchSystemEnd(&tarvolin::endWhileAsking);
    QFile out;
    QFile err;
    QFile in;
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)
        || !err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered)
        || !in.open(stdin, QIODevice::ReadOnly)) {
        return tarvolin::exitUsage;
    }
    tarvolin::Console console { out, err, in, tarvolin::inputIsTerminal() };
    // The log is where the window keeps it.
    const tarvolin::Result<QByteArray> folder = tarvolin::programFolder();
    const QByteArray programmpfad = tarvolin::logFolder(tarvolin::withTrailingSeparator(
        folder ? *folder : QFile::encodeName(QCoreApplication::applicationDirPath())));
    if (line.action == tarvolin::CommandLine::Action::Restore) {
        return tarvolin::restoreInTerminal(line, programmpfad, console);
    }
    const tarvolin::SystemClock clock;
    return tarvolin::renameInTerminal(line, clock, programmpfad, console);
}

int runWindow(int argc, char **argv, const tarvolin::CommandLine &line)
{
    QApplication app(argc, argv);
    setNames();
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
    tarvolin::frm2 window({ .clock = clock, .startFolder = line.path });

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

} // namespace

int main(int argc, char **argv)
{
    using Action = tarvolin::CommandLine::Action;
    const std::vector<QByteArray> arguments = tarvolin::programArguments(argc, argv);
    std::vector<const char *> values;
    for (const QByteArray &argument : arguments) {
        values.push_back(argument.constData());
    }
    const tarvolin::CommandLine line
        = tarvolin::parseCommandLine(int(values.size()), values.data());
    if (line.action != Action::Window) {
        tarvolin::useStartingConsole();
    }
    switch (line.action) {
    case Action::Help:
        print(stdout, tarvolin::commandLineHelp());
        return tarvolin::exitDone;
    case Action::Version:
        print(stdout, tarvolin::versionText());
        return tarvolin::exitDone;
    case Action::Usage:
        print(stderr, QStringLiteral("tarvolin: ") + line.problem + u'\n' + tarvolin::usageText());
        return tarvolin::exitUsage;
    case Action::Rename:
    case Action::Restore:
        return runInTerminal(argc, argv, line);
    case Action::Window:
        break;
    }
    if (const QString missing = tarvolin::missingDisplay(); !missing.isEmpty()) {
        print(stderr,
            QStringLiteral("tarvolin: ") + missing
                + QStringLiteral(" Das Fenster braucht eine Anzeige; im Terminal arbeitet Tarvolin "
                                 "mit --klein, --gross, --leerzeichen-weg und --wiederherstellen "
                                 "(tarvolin --help).\n"));
        return tarvolin::exitUsage;
    }
    return runWindow(argc, argv, line);
}
