#include "commandline.h"

#include "platform/filesystem.h"
#include "platform/nativename.h"

#include <QCommandLineParser>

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
    // One option for each mode, in the order of allModes.
    QList<QCommandLineOption> modeOptions;
    for (const RenameMode mode : allModes) {
        modeOptions.emplace_back(terminalOptionNames(mode));
    }
    const QCommandLineOption restoreOption(QStringLiteral("wiederherstellen"));
    const QCommandLineOption probeOption(QStringLiteral("probe"));
    const QCommandLineOption yesOption(QStringLiteral("ja"));
    const QCommandLineOption linksOption(QStringLiteral("verweise"));
    const QCommandLineOption subfoldersOption(QStringLiteral("unterordner"));
    const QCommandLineOption folderNamesOption(QStringLiteral("ordnernamen"));
    const QCommandLineOption mendOption(QStringLiteral("verweise-anpassen"));
    const QCommandLineOption undoOption(
        QStringList { QStringLiteral("rueckgaengig"), QStringLiteral("rückgängig") });
    const QCommandLineOption runsOption(
        QStringList { QStringLiteral("laeufe"), QStringLiteral("läufe") });
    parser.addOptions({ help, version });
    parser.addOptions(modeOptions);
    parser.addOptions({ restoreOption, probeOption, yesOption, linksOption, subfoldersOption,
        folderNamesOption, mendOption, undoOption, runsOption });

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
            positional << nativePath(argument);
        }
    }

    CommandLine line;
    int modes = 0;
    for (size_t k = 0; k < allModes.size(); ++k) {
        if (parser.isSet(modeOptions.at(qsizetype(k)))) {
            ++modes;
            line.action = CommandLine::Action::Rename;
            line.mode = allModes[k];
        }
    }
    if (parser.isSet(restoreOption)) {
        ++modes;
        line.action = CommandLine::Action::Restore;
    }
    for (const auto &[option, action] : { std::pair { &undoOption, CommandLine::Action::Undo },
             std::pair { &runsOption, CommandLine::Action::Runs } }) {
        if (parser.isSet(*option)) {
            ++modes;
            line.action = action;
        }
    }
    if (modes > 1) {
        return usage(QStringLiteral("Nur eine der Optionen --klein, --gross, --leerzeichen-weg, "
                                    "--wiederherstellen, --rückgängig und --läufe auf einmal."));
    }
    line.probe = parser.isSet(probeOption);
    line.yes = parser.isSet(yesOption);
    line.subfolders = parser.isSet(subfoldersOption);
    line.folderNames = parser.isSet(folderNamesOption);
    line.mendLinks = parser.isSet(mendOption);
    if (line.mendLinks
        && (line.action != CommandLine::Action::Rename || parser.isSet(linksOption))) {
        return usage(QStringLiteral("--verweise-anpassen gilt nur mit --klein, --gross oder "
                                    "--leerzeichen-weg, ohne --verweise."));
    }
    if ((line.subfolders || line.folderNames) && line.action != CommandLine::Action::Rename) {
        return usage(
            (line.subfolders ? QStringLiteral("--unterordner") : QStringLiteral("--ordnernamen"))
            + QStringLiteral(" gilt nur mit --klein, --gross oder --leerzeichen-weg."));
    }
    const bool aboutRuns
        = line.action == CommandLine::Action::Undo || line.action == CommandLine::Action::Runs;
    if (aboutRuns && (line.yes || parser.isSet(linksOption))) {
        return usage(QStringLiteral("--ja und --verweise gelten nicht mit --rückgängig und "
                                    "--läufe."));
    }
    if (line.action == CommandLine::Action::Runs && !positionalBytes(argc, argv).isEmpty()) {
        return usage(QStringLiteral("--läufe nimmt keine Angabe."));
    }
    if (parser.isSet(linksOption)) {
        if (line.action == CommandLine::Action::Restore) {
            return usage(QStringLiteral("--verweise gilt nicht mit --wiederherstellen."));
        }
        line.modeGiven = line.action == CommandLine::Action::Rename;
        if (line.modeGiven && !line.probe) {
            // Reading the pages is no reason to rename: the run itself goes without --verweise.
            return usage(QStringLiteral("--verweise mit --klein, --gross oder --leerzeichen-weg "
                                        "nur zusammen mit --probe."));
        }
        if (line.yes) {
            return usage(QStringLiteral("--ja gilt nicht mit --verweise."));
        }
        if (line.probe && !line.modeGiven) {
            return usage(QStringLiteral("--probe gilt mit --verweise nur zusammen mit --klein, "
                                        "--gross oder --leerzeichen-weg."));
        }
        line.action = CommandLine::Action::Links;
    }
    if (line.action == CommandLine::Action::Window && (line.probe || line.yes)) {
        return usage((line.probe ? QStringLiteral("--probe") : QStringLiteral("--ja"))
            + QStringLiteral(" gilt nur mit --klein, --gross, --leerzeichen-weg, "
                             "--wiederherstellen, --rückgängig oder --läufe."));
    }
    if (positional.size() > 1) {
        return usage(QStringLiteral("Zu viele Angaben: ") + QString::fromUtf8(positional.at(1)));
    }
    if (line.action == CommandLine::Action::Rename && positional.isEmpty()) {
        return usage(
            QStringLiteral("Es fehlt der Ordner, dessen Dateien umbenannt werden sollen."));
    }
    if (line.action == CommandLine::Action::Links && positional.isEmpty()) {
        return usage(QStringLiteral("Es fehlt der Ordner der Homepage, deren Verweise geprüft "
                                    "werden sollen."));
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
                          "        tarvolin --klein|--gross|--leerzeichen-weg [--unterordner] "
                          "[--ordnernamen]\n"
                          "                 [--verweise-anpassen] [--probe] [--ja] ORDNER\n"
                          "        tarvolin --wiederherstellen [--probe] [LOGDATEI]\n"
                          "        tarvolin --verweise [--klein|--gross|--leerzeichen-weg "
                          "[--unterordner]\n"
                          "                 [--ordnernamen] --probe] ORDNER\n"
                          "        tarvolin --rückgängig [--probe] [LAUF]\n"
                          "        tarvolin --läufe\n"
                          "Mehr mit: tarvolin --help\n");
}

QString commandLineHelp()
{
    return QStringLiteral(
        "Aufruf: tarvolin [ORDNER]\n"
        "        tarvolin --klein|--gross|--leerzeichen-weg [--unterordner] [--ordnernamen]\n"
        "                 [--verweise-anpassen] [--probe] [--ja] ORDNER\n"
        "        tarvolin --wiederherstellen [--probe] [LOGDATEI]\n"
        "        tarvolin --verweise [--klein|--gross|--leerzeichen-weg [--unterordner]\n"
        "                 [--ordnernamen] --probe] ORDNER\n"
        "        tarvolin --rückgängig [--probe] [LAUF]\n"
        "        tarvolin --läufe\n"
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
        "  --verweise          liest alle Seiten (.html, .htm, .xhtml, .css) in ORDNER, der\n"
        "                      Wurzel der Homepage, und in seinen Unterordnern und nennt jeden\n"
        "                      Verweis, der seine Datei nicht findet, wie ein Webserver, der\n"
        "                      Groß- und Kleinschreibung unterscheidet, ihn sucht; mit\n"
        "                      --klein, --gross oder --leerzeichen-weg und --probe auch, welche\n"
        "                      Verweise die Umbenennung der Dateien in ORDNER (mit\n"
        "                      --unterordner und --ordnernamen auch der Ordner) repariert und\n"
        "                      welche sie kaputt macht. Ändert nichts.\n"
        "  --unterordner       dazu die Dateien aller Ordner unter ORDNER, Ordner für Ordner,\n"
        "                      der innerste zuerst; versteckte Ordner, Verknüpfungen auf Ordner\n"
        "                      und andere Datenträger bleiben, wie sie sind\n"
        "  --ordnernamen       benennt auch die Ordner in ORDNER um (mit --unterordner alle),\n"
        "                      jeden nach allem, was er enthält\n"
        "  --verweise-anpassen schreibt in den Seiten der Homepage jeden Verweis, den der\n"
        "                      Lauf kaputt macht, auf den neuen Namen seiner Datei um, ebenso\n"
        "                      jeden, der sie bisher nur an Groß- und Kleinschreibung,\n"
        "                      Leerzeichen oder Unicode-Form verfehlte. Sonst bleibt jedes\n"
        "                      Byte der Seite, wie es ist. Jede Seite wird ganz ersetzt, nur\n"
        "                      wenn sie noch ist, wie sie gelesen wurde, und ihr alter Inhalt\n"
        "                      kommt ins Protokoll des Laufs: --rückgängig setzt ihn wieder\n"
        "                      ein. Verknüpfungen, Seiten mit weiteren Namen und Seiten\n"
        "                      außerhalb der Homepage bleiben, wie sie sind, und werden\n"
        "                      genannt.\n"
        "  --rückgängig, --rueckgaengig\n"
        "                      macht den neuesten Lauf rückgängig, im Fenster wie im Terminal,\n"
        "                      oder den Lauf LAUF (seine Nummer in --läufe oder sein Name):\n"
        "                      jede Datei bekommt ihren alten Namen wieder, neueste zuerst,\n"
        "                      und jede angepasste Seite ihren alten Inhalt, wo sie noch ist,\n"
        "                      wie der Lauf sie hinterließ.\n"
        "                      Ersetzt nie eine Datei; eine Datei, die fehlt, seitdem umbenannt\n"
        "                      wurde oder deren alter Name vergeben ist, bleibt, wie sie ist.\n"
        "                      Auch das Rückgängigmachen ist ein Lauf: rückgängig gemacht\n"
        "                      stellt es den Lauf wieder her. Rückgabewert wie bei\n"
        "                      --wiederherstellen; 2 auch, wo es LAUF nicht gibt.\n"
        "  --läufe, --laeufe   nennt die letzten Läufe (Nummer, Datum, Zeit, Dateien, Art,\n"
        "                      Name, Ordner); Tarvolin behält die letzten 50, zusammen\n"
        "                      höchstens 64 MiB (den neuesten immer, wie groß er auch ist),\n"
        "                      im Ordner\n"
        "                      %1.\n"
        "  --probe             zeigt nur, was geschähe, und ändert nichts\n"
        "  --ja                entfernt Leerzeichen ohne nachzufragen\n"
        "  -h, --help          diese Hilfe\n"
        "  -v, --version       die Version\n"
        "\n"
        "Eine Zeile je umbenannter oder nicht umbenannter Datei, am Ende die Hinweise des\n"
        "Fensters. Mit --unterordner oder --ordnernamen dasselbe für jeden Ordner, mit seinem\n"
        "Namen davor, und am Ende die Summe; vor dem Entfernen der Leerzeichen fragt Tarvolin\n"
        "einmal für alle Ordner.\n"
        "\n"
        "Liegt ORDNER in einer Homepage, deren Wurzel der äußerste Ordner mit einer index.html\n"
        "(.htm, .xhtml) ist, höchstens drei Ordner höher und nie über dem persönlichen Ordner,\n"
        "nennt jeder Lauf, auch zur Probe, die Verweise ihrer Seiten, die er repariert und\n"
        "kaputt macht.\n"
        "\n"
        "Rückgabewert:\n"
        "  0  alle Dateien bearbeitet, jede Zeile des Logbuchs wiederhergestellt oder\n"
        "     übersprungen, jeder Verweis findet seine Datei (--verweise), oder das Fenster\n"
        "     mit „Ende“ geschlossen\n"
        "  1  eine Datei nicht umbenannt, eine Zeile des Logbuchs nicht wiederhergestellt,\n"
        "     die Frage vor dem Entfernen der Leerzeichen verneint, der Lauf mit Strg+C oder\n"
        "     vom System beendet, das Logbuch ließ sich nicht schreiben, eine Seite nicht\n"
        "     angepasst (--verweise-anpassen), oder ein Verweis findet seine Datei nicht\n"
        "     (--verweise), auch nach dem Lauf nicht (mit --probe)\n"
        "  2  falscher Aufruf, ORDNER oder LOGDATEI nicht lesbar, "
        "--leerzeichen-weg ohne\n"
        "     Terminal zum Antworten und ohne --ja, oder keine grafische Anzeige für das\n"
        "     Fenster\n")
        .arg(displayPath(userStateFolderInText().toUtf8() + separator + "tarvolin" + separator
                 + "Laeufe" + separator)
            + (userStateFolderVariable().isEmpty()
                    ? QString()
                    : QStringLiteral(" (oder ") + userStateFolderVariable() + u')'));
}

QString versionText()
{
    return QStringLiteral("Tarvolin " TARVOLIN_VERSION "\n");
}

} // namespace tarvolin
