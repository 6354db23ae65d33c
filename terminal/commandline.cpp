/*
 * Turns the program's arguments into one CommandLine value: an action with its flags and path, or
 * the Usage action with a German sentence saying what is wrong. It also builds the usage, help and
 * version texts as strings and leaves showing them to the caller. Qt's parser decides which
 * options are set, then a single line passes through readAction, combinationProblem, toLinks (only
 * with --verweise) and takePath. The last three return an empty string to let parsing go on and a
 * message to end it. Their order matters, because toLinks replaces the action that
 * combinationProblem tests and takePath then relies on the replaced one.
 */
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
    // Starts at 1 because argv[0] is the program's own name. Nothing is decoded here, so a name
    // that is not valid UTF-8 keeps its exact bytes.
    QByteArrayList positional;
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const char *argument = argv[k];
        // Only the first "--" is swallowed. For "-- -a --" the result is "-a" and "--", since
        // everything after the first one counts as positional.
        if (!optionsEnded && std::strcmp(argument, "--") == 0) {
            // From here on a leading "-" no longer matters, which is how a folder whose name
            // starts with "-" can be given.
            optionsEnded = true;
        } else if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {
            // A lone "-" also lands here, and so does an empty argument, whose first character is
            // the terminating zero. The empty one is kept on purpose of the count and is refused
            // later by takePath.
            positional << QByteArray(argument);
        }
    }
    return positional;
}

// A line that carries nothing but its action and perhaps a problem; its other fields keep their
// defaults. It serves the results that end parsing early: Help, Version and, through usage, every
// error.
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

// The mode options joined for use inside a German sentence, so that the messages and the help name
// the same modes.
QString modesOr()
{
    return modeOptionList({}, QStringLiteral(" oder "));
}

// The lines of the help for each mode: its names, and what it does beside them.
QString modesHelp()
{
    // Width of the name column, not counting the two leading blanks, so descriptions start after
    // 22 characters. The fixed option texts in commandLineHelp are laid out by hand to the same
    // column, so a change here must be made there too.
    const qsizetype nameColumn = 20;
    const QString indent(2 + nameColumn, u' ');
    QString help;
    for (const RenameMode mode : allModes) {
        QStringList names;
        for (const QString &name : terminalOptionNames(mode)) {
            names << QStringLiteral("--") + name;
        }
        // The text is a string_view, so its size is passed along rather than relying on a
        // terminating zero. It may hold several lines, separated by '\n'.
        const std::string_view text = modeRow(mode).terminalHelp;
        const QStringList lines
            = QString::fromUtf8(text.data(), qsizetype(text.size())).split(u'\n');
        // leftJustified pads but does not cut: names of 17 characters get 3 blanks, while names
        // longer than 20 push the first line of the description to the right. split returns at
        // least one element, even for an empty text, so first() and sliced(1) are valid.
        help += QStringLiteral("  ") + names.join(QStringLiteral(", ")).leftJustified(nameColumn)
            + lines.first() + u'\n';
        for (const QString &line : lines.sliced(1)) {
            help += indent + line + u'\n';
        }
    }
    return help;
}

// The ways to call the program, the first lines of the usage and of the help.
QString synopsis()
{
    // Inserted twice below, once for renaming and once for the check with --verweise, so both
    // calls list the same modes.
    const QString modes = modeOptions().join(u'|');
    return QStringLiteral("Aufruf: tarvolin [ORDNER]\n"
                          "        tarvolin ")
        + modes
        + QStringLiteral(" [--unterordner] [--ordnernamen]\n"
                         "                 [--verweise-anpassen] [--probe] [--ja] ORDNER\n"
                         "        tarvolin --wiederherstellen [--probe] [LOGDATEI]\n"
                         "        tarvolin --verweise [")
        + modes
        + QStringLiteral(" [--unterordner]\n"
                         "                 [--ordnernamen] --probe] ORDNER\n"
                         "        tarvolin --rückgängig [--probe] [LAUF]\n"
                         "        tarvolin --läufe\n");
}

// Every option the program knows.
struct Options
{
    // The option members are declared below but already built when this body runs, since default
    // member initializers come before the constructor's body. The parser cannot be copied, so this
    // struct is handed on by reference.
    Options()
    {
        // With this mode "-probe" means the same as "--probe". Qt's default would read it as the
        // separate short options p, r, o, b and e. In turn "-hv" is one unknown option here, not
        // -h and -v together.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // Keeps modes parallel to allModes: readAction uses one index for both, so leaving out or
        // reordering an entry would select the wrong mode.
        for (const RenameMode mode : allModes) {
            modes.emplace_back(terminalOptionNames(mode));
        }
        parser.addOptions({ help, version });
        parser.addOptions(modes);
        parser.addOptions(
            { restore, probe, yes, links, subfolders, folderNames, mend, undo, runs });
    }

    QCommandLineParser parser;
    const QCommandLineOption help { QStringList { QStringLiteral("h"), QStringLiteral("help") } };
    const QCommandLineOption version { QStringList {
        QStringLiteral("v"), QStringLiteral("version") } };
    // One option for each mode, in the order of allModes.
    QList<QCommandLineOption> modes;
    const QCommandLineOption restore { QStringLiteral("wiederherstellen") };
    const QCommandLineOption probe { QStringLiteral("probe") };
    const QCommandLineOption yes { QStringLiteral("ja") };
    const QCommandLineOption links { QStringLiteral("verweise") };
    const QCommandLineOption subfolders { QStringLiteral("unterordner") };
    const QCommandLineOption folderNames { QStringLiteral("ordnernamen") };
    const QCommandLineOption mend { QStringLiteral("verweise-anpassen") };
    // Either spelling sets the option, as isSet also finds an option by its aliases. The same goes
    // for runs.
    const QCommandLineOption undo { QStringList {
        QStringLiteral("rueckgaengig"), QStringLiteral("rückgängig") } };
    const QCommandLineOption runs { QStringList {
        QStringLiteral("laeufe"), QStringLiteral("läufe") } };
};

// What the parser refused, in the program's words.
QString parseProblem(const QCommandLineParser &parser)
{
    // parse can also fail without an unknown option, for example when a value is attached as in
    // "--probe=1". The list is empty then and Qt's own text is used.
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty()) {
        return parser.errorText();
    }
    // Only the first unknown name is reported. Qt gives it without dashes, so they are put back by
    // length: "x" becomes "-x" and "xyz" becomes "--xyz", however many were typed.
    const QString name = unknown.first();
    return QStringLiteral("Unbekannte Option: ")
        + (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The positional arguments as native bytes.
QByteArrayList positionalArguments(
    int argc, const char *const *argv, const QCommandLineParser &parser)
{
    // The bytes are preferred because the parser only saw decoded text, in which invalid UTF-8 has
    // been replaced, and such a path would no longer name the same entry.
    QByteArrayList positional = positionalBytes(argc, argv);
    // Only the counts are compared; with equal counts both sides are taken to mean the same
    // arguments.
    if (positional.size() != parser.positionalArguments().size()) {
        // The parser and the bytes disagree on what is an option: take the parser's word.
        positional.clear();
        for (const QString &argument : parser.positionalArguments()) {
            positional << nativePath(argument);
        }
    }
    return positional;
}

// The action and mode the options choose into line, and the flags beside them; false where
// more than one action is chosen.
bool readAction(const Options &options, CommandLine &line)
{
    const QCommandLineParser &parser = options.parser;
    // Counts the chosen actions, each mode being one of its own. Repeating the same option still
    // counts once, but two different modes make 2 and are refused.
    int actions = 0;
    for (size_t k = 0; k < allModes.size(); ++k) {
        if (parser.isSet(options.modes.at(qsizetype(k)))) {
            ++actions;
            line.action = CommandLine::Action::Rename;
            line.mode = allModes[k];
        }
    }
    // These share the tally with the modes, so --läufe beside a mode also makes 2. --verweise is
    // left out of it because it may accompany a mode; toLinks deals with it.
    for (const auto &[option, action] :
        { std::pair { &options.restore, CommandLine::Action::Restore },
            std::pair { &options.undo, CommandLine::Action::Undo },
            std::pair { &options.runs, CommandLine::Action::Runs } }) {
        if (parser.isSet(*option)) {
            ++actions;
            line.action = action;
        }
    }
    // The flags are copied without judging them. Whether they suit the action is decided by the
    // checks that follow.
    line.probe = parser.isSet(options.probe);
    line.yes = parser.isSet(options.yes);
    line.subfolders = parser.isSet(options.subfolders);
    line.folderNames = parser.isSet(options.folderNames);
    line.mendLinks = parser.isSet(options.mend);
    // Zero is allowed and leaves the action line came with. After false the action is merely the
    // last one found, so the caller must not use line.
    return actions <= 1;
}

// What is wrong with the options taken together, before --verweise; empty where nothing is.
QString combinationProblem(const CommandLine &line, bool links, bool positionalGiven)
{
    // Only meaningful before toLinks, which turns Rename into Links: afterwards --unterordner
    // together with --verweise and a mode would be refused here.
    const bool renames = line.action == CommandLine::Action::Rename;
    if (line.mendLinks && (!renames || links)) {
        return QStringLiteral("--verweise-anpassen gilt nur mit ") + modesOr()
            + QStringLiteral(", ohne --verweise.");
    }
    // If both flags are given without a mode, the message names only --unterordner.
    if ((line.subfolders || line.folderNames) && !renames) {
        return (line.subfolders ? QStringLiteral("--unterordner") : QStringLiteral("--ordnernamen"))
            + QStringLiteral(" gilt nur mit ") + modesOr() + u'.';
    }
    const bool aboutRuns
        = line.action == CommandLine::Action::Undo || line.action == CommandLine::Action::Runs;
    if (aboutRuns && (line.yes || links)) {
        return QStringLiteral("--ja und --verweise gelten nicht mit --rückgängig und --läufe.");
    }
    if (line.action == CommandLine::Action::Runs && positionalGiven) {
        return QStringLiteral("--läufe nimmt keine Angabe.");
    }
    return {};
}

// Turns line into the check of the site's references, with or without a mode; the problem
// where the options do not go with it.
QString toLinks(CommandLine &line)
{
    // Undo and Runs need no test here, since combinationProblem has already refused them together
    // with --verweise.
    if (line.action == CommandLine::Action::Restore) {
        return QStringLiteral("--verweise gilt nicht mit --wiederherstellen.");
    }
    // Must be stored before the action is overwritten below, as it is then the only record that a
    // mode was chosen and line.mode counts.
    line.modeGiven = line.action == CommandLine::Action::Rename;
    if (line.modeGiven && !line.probe) {
        // Reading the pages is no reason to rename: the run itself goes without --verweise.
        return QStringLiteral("--verweise mit ") + modesOr()
            + QStringLiteral(" nur zusammen mit --probe.");
    }
    if (line.yes) {
        return QStringLiteral("--ja gilt nicht mit --verweise.");
    }
    // Together with the test for a mode without --probe, this means that probe and modeGiven are
    // equal in every Links line that gets through.
    if (line.probe && !line.modeGiven) {
        return QStringLiteral("--probe gilt mit --verweise nur zusammen mit ") + modesOr() + u'.';
    }
    line.action = CommandLine::Action::Links;
    return {};
}

// Takes the folder, log file or run into line; the problem where the arguments do not fit.
QString takePath(CommandLine &line, const QByteArrayList &positional)
{
    // A line that still has the Window action chose nothing these flags could apply to. With both
    // flags given, only --probe is named.
    if (line.action == CommandLine::Action::Window && (line.probe || line.yes)) {
        return (line.probe ? QStringLiteral("--probe") : QStringLiteral("--ja"))
            + QStringLiteral(" gilt nur mit ")
            + modeOptionList({ QStringLiteral("--wiederherstellen"), QStringLiteral("--rückgängig"),
                                 QStringLiteral("--läufe") },
                QStringLiteral(" oder "))
            + u'.';
    }
    // The message shows the second argument, the first one too many. Decoding it is harmless,
    // because it is only displayed.
    if (positional.size() > 1) {
        return QStringLiteral("Zu viele Angaben: ") + QString::fromUtf8(positional.at(1));
    }
    // Renaming and the link check insist on a folder. For the window, --wiederherstellen and
    // --rückgängig the argument may be absent, and path then stays empty.
    if (line.action == CommandLine::Action::Rename && positional.isEmpty()) {
        return QStringLiteral("Es fehlt der Ordner, dessen Dateien umbenannt werden sollen.");
    }
    if (line.action == CommandLine::Action::Links && positional.isEmpty()) {
        return QStringLiteral(
            "Es fehlt der Ordner der Homepage, deren Verweise geprüft werden sollen.");
    }
    if (!positional.isEmpty()) {
        line.path = positional.first();
        // An absent argument also leaves path empty, so without this test a call with "" would
        // look like one without any argument.
        if (line.path.isEmpty()) {
            return QStringLiteral("Eine leere Angabe ist kein Ordner und keine Datei.");
        }
    }
    return {};
}

} // namespace

CommandLine parseCommandLine(int argc, const char *const *argv)
{
    // The arguments are native bytes: UTF-8 from the locale, WTF-8 from Windows' wide command line.
    QStringList arguments;
    // Includes argv[0], because the parser skips the first element as the program's name. Without
    // it the first real argument would be lost.
    for (int k = 0; k < argc; ++k) {
        arguments << QString::fromUtf8(argv[k]);
    }
    Options options;
    const QCommandLineParser &parser = options.parser;
    // parse only reports failure, whereas QCommandLineParser::process would print a message and
    // end the program itself.
    if (!options.parser.parse(arguments)) {
        return usage(parseProblem(parser));
    }
    // Tested before any check of combinations, so --help wins over contradictory options and over
    // --version. An unknown option beside it still ends in Usage, because parsing has failed by
    // then.
    if (parser.isSet(options.help)) {
        return only(CommandLine::Action::Help);
    }
    if (parser.isSet(options.version)) {
        return only(CommandLine::Action::Version);
    }
    const QByteArrayList positional = positionalArguments(argc, argv, parser);

    CommandLine line;
    if (!readAction(options, line)) {
        return usage(QStringLiteral("Nur eine der Optionen ")
            + modeOptionList({ QStringLiteral("--wiederherstellen"), QStringLiteral("--rückgängig"),
                                 QStringLiteral("--läufe") },
                QStringLiteral(" und "))
            + QStringLiteral(" auf einmal."));
    }
    const bool links = parser.isSet(options.links);
    // Runs whether or not --verweise is given, as it also holds the rules for a line without it.
    if (QString problem = combinationProblem(line, links, !positionalBytes(argc, argv).isEmpty());
        !problem.isEmpty()) {
        return usage(problem);
    }
    if (links) {
        if (QString problem = toLinks(line); !problem.isEmpty()) {
            return usage(problem);
        }
    }
    // Comes last because it needs the final action: a missing folder for the link check is noticed
    // only once toLinks has set Links.
    if (QString problem = takePath(line, positional); !problem.isEmpty()) {
        return usage(problem);
    }
    return line;
}

// The short form for a wrong call: the ways to call the program and a pointer to the full help.
QString usageText()
{
    return synopsis() + QStringLiteral("Mehr mit: tarvolin --help\n");
}

// The complete help. The mode descriptions and mode names are inserted from the shared helpers,
// while the other options are described in fixed text.
QString commandLineHelp()
{
    // The parentheses make arg work on the whole joined text, where it fills %1 with the folder of
    // the kept runs, followed by the variable in brackets where there is one. A "%1" in a mode's
    // help text would be replaced as well.
    return (synopsis()
        + QStringLiteral(
            "\n"
            "Tarvolin schreibt die Namen aller Dateien eines Ordners einheitlich: alle klein, "
            "alle\n"
            "groß (samt Endung) oder ohne Leerzeichen, damit Links auf einer Homepage nicht an "
            "der\n"
            "Groß- und Kleinschreibung scheitern. Es ersetzt nie eine andere Datei.\n"
            "\n"
            "Ohne Option öffnet Tarvolin sein Fenster, mit ORDNER gleich in diesem Ordner.\n"
            "\n"
            "Im Terminal, ohne Fenster:\n")
        + modesHelp()
        + QStringLiteral(
            "  --wiederherstellen  setzt die Leerzeichen wieder ein, die das Logbuch LOGDATEI\n"
            "                      verzeichnet (ohne Angabe: das Logbuch, das Tarvolin schreibt).\n"
            "                      Neueste Zeile zuerst; ersetzt nie eine Datei, und das Logbuch\n"
            "                      bleibt, wie es ist.\n"
            "  --verweise          liest alle Seiten (.html, .htm, .xhtml, .css) in ORDNER, der\n"
            "                      Wurzel der Homepage, und in seinen Unterordnern und nennt "
            "jeden\n"
            "                      Verweis, der seine Datei nicht findet, wie ein Webserver, der\n"
            "                      Groß- und Kleinschreibung unterscheidet, ihn sucht; mit\n"
            "                      ")
        + modesOr()
        + QStringLiteral(
            " und --probe auch, welche\n"
            "                      Verweise die Umbenennung der Dateien in ORDNER (mit\n"
            "                      --unterordner und --ordnernamen auch der Ordner) repariert und\n"
            "                      welche sie kaputt macht. Ändert nichts.\n"
            "  --unterordner       dazu die Dateien aller Ordner unter ORDNER, Ordner für Ordner,\n"
            "                      der innerste zuerst; versteckte Ordner, Verknüpfungen auf "
            "Ordner\n"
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
            "                      macht den neuesten Lauf rückgängig, im Fenster wie im "
            "Terminal,\n"
            "                      oder den Lauf LAUF (seine Nummer in --läufe oder sein Name):\n"
            "                      jede Datei bekommt ihren alten Namen wieder, neueste zuerst,\n"
            "                      und jede angepasste Seite ihren alten Inhalt, wo sie noch ist,\n"
            "                      wie der Lauf sie hinterließ.\n"
            "                      Ersetzt nie eine Datei; eine Datei, die fehlt, seitdem "
            "umbenannt\n"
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
            "Liegt ORDNER in einer Homepage, deren Wurzel der äußerste Ordner mit einer "
            "index.html\n"
            "(.htm, .xhtml) ist, höchstens drei Ordner höher und nie über dem persönlichen "
            "Ordner,\n"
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
            "     Fenster\n"))
        .arg(displayPath(userStateFolderInText().toUtf8() + separator + "tarvolin" + separator
                 + "Laeufe" + separator)
            + (userStateFolderVariable().isEmpty()
                    ? QString()
                    : QStringLiteral(" (oder ") + userStateFolderVariable() + u')'));
}

QString versionText()
{
    // TARVOLIN_VERSION must be a macro that expands to a string literal, because it is joined to
    // its neighbours at compile time.
    return QStringLiteral("Tarvolin " TARVOLIN_VERSION "\n");
}

} // namespace tarvolin
