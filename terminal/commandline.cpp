#include "commandline.h"

#include <QCommandLineParser>
#include <QFile>

#include <cstring>

namespace tarvolin {
namespace {

// The arguments that are not options, as the system passed them. No option takes a value, so
// these are the arguments that do not start with "-", and every one after "--".
QByteArrayList positionalBytes(int argc, const char *const *argv)
{
    QByteArrayList positional;
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const char *argument = argv[k];
        if (!optionsEnded && std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {
            positional << QByteArray(argument);
        }
    }
    return positional;
}

CommandLine only(CommandLine::Action action, const QString &problem = QString())
{
    CommandLine line;
    line.action = action;
    line.problem = problem;
    return line;
}

CommandLine usage(const QString &problem)
{
    return only(CommandLine::Action::Usage, problem);
}

} // namespace

CommandLine parseCommandLine(int argc, const char *const *argv)
{
    // The arguments are native bytes: UTF-8 from the locale, WTF-8 from Windows' wide command line.
    QStringList arguments;
    for (int k = 0; k < argc; ++k) {
        arguments << QString::fromUtf8(argv[k]);
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption version(
        QStringList { QStringLiteral("v"), QStringLiteral("version") });
    const QCommandLineOption lowerOption(QStringLiteral("klein"));
    const QCommandLineOption upperOption(
        QStringList { QStringLiteral("gross"), QStringLiteral("groß") });
    const QCommandLineOption blanksOption(QStringLiteral("leerzeichen-weg"));
    const QCommandLineOption restoreOption(QStringLiteral("wiederherstellen"));
    const QCommandLineOption probeOption(QStringLiteral("probe"));
    const QCommandLineOption yesOption(QStringLiteral("ja"));
    parser.addOptions({ help, version, lowerOption, upperOption, blanksOption, restoreOption,
        probeOption, yesOption });

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString name = unknown.first();
            return usage(QStringLiteral("Unbekannte Option: ")
                + (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        }
        return usage(parser.errorText());
    }
    if (parser.isSet(help)) {
        return only(CommandLine::Action::Help);
    }
    if (parser.isSet(version)) {
        return only(CommandLine::Action::Version);
    }

    QByteArrayList positional = positionalBytes(argc, argv);
    if (positional.size() != parser.positionalArguments().size()) {
        // The parser and the bytes disagree on what is an option: take the parser's word.
        positional.clear();
        for (const QString &argument : parser.positionalArguments()) {
            positional << QFile::encodeName(argument);
        }
    }

    CommandLine line;
    int modes = 0;
    for (const auto &[option, mode] : { std::pair { &lowerOption, RenameMode::optklein },
             std::pair { &upperOption, RenameMode::optgroß },
             std::pair { &blanksOption, RenameMode::optspace } }) {
        if (parser.isSet(*option)) {
            ++modes;
            line.action = CommandLine::Action::Rename;
            line.mode = mode;
        }
    }
    if (parser.isSet(restoreOption)) {
        ++modes;
        line.action = CommandLine::Action::Restore;
    }
    if (modes > 1) {
        return usage(QStringLiteral("Nur eine der Optionen --klein, --gross, --leerzeichen-weg "
                                    "und --wiederherstellen auf einmal."));
    }
    line.probe = parser.isSet(probeOption);
    line.yes = parser.isSet(yesOption);
    if (line.action == CommandLine::Action::Window && (line.probe || line.yes)) {
        return usage((line.probe ? QStringLiteral("--probe") : QStringLiteral("--ja"))
            + QStringLiteral(" gilt nur mit --klein, --gross, --leerzeichen-weg oder "
                             "--wiederherstellen."));
    }
    if (positional.size() > 1) {
        return usage(QStringLiteral("Zu viele Angaben: ") + QString::fromUtf8(positional.at(1)));
    }
    if (line.action == CommandLine::Action::Rename && positional.isEmpty()) {
        return usage(
            QStringLiteral("Es fehlt der Ordner, dessen Dateien umbenannt werden sollen."));
    }
    if (!positional.isEmpty()) {
        line.path = positional.first();
        if (line.path.isEmpty()) {
            return usage(QStringLiteral("Eine leere Angabe ist kein Ordner und keine Datei."));
        }
    }
    return line;
}

QString usageText()
{
    return QStringLiteral("Aufruf: tarvolin [ORDNER]\n"
                          "        tarvolin --klein|--gross|--leerzeichen-weg [--probe] [--ja] "
                          "ORDNER\n"
                          "        tarvolin --wiederherstellen [--probe] [LOGDATEI]\n"
                          "Mehr mit: tarvolin --help\n");
}

QString commandLineHelp()
{
    return QStringLiteral(
        "Aufruf: tarvolin [ORDNER]\n"
        "        tarvolin --klein|--gross|--leerzeichen-weg [--probe] [--ja] ORDNER\n"
        "        tarvolin --wiederherstellen [--probe] [LOGDATEI]\n"
        "\n"
        "Tarvolin schreibt die Namen aller Dateien eines Ordners einheitlich: alle klein, alle\n"
        "groß (samt Endung) oder ohne Leerzeichen, damit Links auf einer Homepage nicht an der\n"
        "Groß- und Kleinschreibung scheitern. Es ersetzt nie eine andere Datei.\n"
        "\n"
        "Ohne Option öffnet Tarvolin sein Fenster, mit ORDNER gleich in diesem Ordner.\n"
        "\n"
        "Im Terminal, ohne Fenster:\n"
        "  --klein             alle Dateinamen in Kleinbuchstaben\n"
        "  --gross, --groß     alle Dateinamen in Großbuchstaben\n"
        "  --leerzeichen-weg   alle Leerzeichen aus den Dateinamen entfernen; jede geänderte\n"
        "                      Datei kommt mit ihrem alten Namen ins Logbuch\n"
        "                      „Mit_Leerzeichen.log“. Tarvolin fragt vorher nach; ohne Terminal\n"
        "                      zum Antworten braucht es dafür --ja.\n"
        "  --wiederherstellen  setzt die Leerzeichen wieder ein, die das Logbuch LOGDATEI\n"
        "                      verzeichnet (ohne Angabe: das Logbuch, das Tarvolin schreibt).\n"
        "                      Neueste Zeile zuerst; ersetzt nie eine Datei, und das Logbuch\n"
        "                      bleibt, wie es ist.\n"
        "  --probe             zeigt nur, was geschähe, und ändert nichts\n"
        "  --ja                entfernt Leerzeichen ohne nachzufragen\n"
        "  -h, --help          diese Hilfe\n"
        "  -v, --version       die Version\n"
        "\n"
        "Eine Zeile je umbenannter oder nicht umbenannter Datei, am Ende die Hinweise des\n"
        "Fensters.\n"
        "\n"
        "Rückgabewert: 0 alles erledigt, 1 nicht alle Dateien bearbeitet (oder nicht alle\n"
        "Zeilen wiederhergestellt), 2 falscher Aufruf, Ordner oder Logbuch nicht lesbar, keine\n"
        "grafische Anzeige für das Fenster.\n");
}

QString versionText()
{
    return QStringLiteral("Tarvolin 1.2\n");
}

} // namespace tarvolin
