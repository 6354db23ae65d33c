// The built program in a terminal, as a script or a person there starts it: exit statuses, what
// it writes, what it leaves alone.

#include "renaming/renamelog.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;
using Args = std::vector<const char *>;

const QByteArray row = "07.03.2026    09:05         ";

struct Ran
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// A copy of the built program with its window's library in a folder of its own, where its log
// goes, and a data folder.
class Terminal : public testing::Test
{
protected:
    test::TempDir programDir;
    test::TempDir work;
    QString program;
    QString windowLibrary;

    void SetUp() override
    {
        program = QString::fromLocal8Bit(programDir.path()) + QStringLiteral("tarvolin");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_EXECUTABLE), program));
        windowLibrary = QString::fromLocal8Bit(programDir.path())
            + QFileInfo(QStringLiteral(TARVOLIN_WINDOW_LIBRARY)).fileName();
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_WINDOW_LIBRARY), windowLibrary));
    }

    // Runs the program in the data folder without a display; Qt is pointed at a platform that
    // does not exist, so that a mode that started the window toolkit would abort.
    Ran run(const Args &arguments, const QByteArray &input = {},
        const QString &platform = QStringLiteral("keine-anzeige"),
        const QString &display = QString(),
        const QProcessEnvironment &extra = QProcessEnvironment()) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(extra);
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!platform.isEmpty()) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        }
        if (!display.isEmpty()) {
            environment.insert(QStringLiteral("DISPLAY"), display);
        }
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromLocal8Bit(work.path()));
        QStringList list;
        for (const char *argument : arguments) {
            list << QString::fromUtf8(argument);
        }
        process.start(program, list);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        Ran ran;
        ran.out = process.readAllStandardOutput();
        ran.err = process.readAllStandardError();
        ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return ran;
    }

    // Starts command on a pseudo-terminal of its own. script hands it to $SHELL, which must not
    // stay between: a shell that waits for it would die of a Ctrl-C itself and report that.
    void startOnTerminal(QProcess &process, const QString &command) const
    {
        process.setWorkingDirectory(QString::fromLocal8Bit(work.path()));
        process.start(QStringLiteral("script"),
            { QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                QStringLiteral("exec ") + command, QStringLiteral("/dev/null") });
    }

    // Runs command on a pseudo-terminal of its own, typing input.
    Ran runScript(const QByteArray &command, const QByteArray &input) const
    {
        QProcess process;
        startOnTerminal(process, QString::fromLocal8Bit(command));
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError() };
    }

    // "Datei Nummer 0.txt" to "Datei Nummer <count - 1>.txt", for runs long enough to be cut.
    static Names numberedFiles(int count)
    {
        Names files;
        for (int k = 0; k < count; ++k) {
            files.push_back("Datei Nummer " + QByteArray::number(k) + ".txt");
        }
        return files;
    }

    QByteArray folder(const QByteArray &name, const Names &files) const
    {
        const QByteArray path = work.createFolder(name);
        for (const QByteArray &file : files) {
            test::createFileIn(path, file, file);
        }
        return path;
    }

    QByteArray log() const { return test::contentOf(programDir.path() + logFileName); }
};

// Every entry under folder, its content too, and those of its subfolders.
std::map<QByteArray, QByteArray> snapshot(const QByteArray &folder)
{
    std::map<QByteArray, QByteArray> files;
    for (const QByteArray &name : test::entriesOf(folder)) {
        if (QFileInfo(QFile::decodeName(folder + name)).isDir()) {
            for (const auto &[inner, content] : snapshot(folder + name + '/')) {
                files[name + '/' + inner] = content;
            }
        } else {
            files[name] = test::contentOf(folder + name);
        }
    }
    return files;
}

struct StatusRow
{
    const char *tag;
    Args arguments;
    Names files; // in the folder "d" of the data folder
    int status;
    QByteArray shows; // a part of what goes to standard output or error
};

class ExitStatus : public Terminal, public testing::WithParamInterface<StatusRow>
{
};

TEST_P(ExitStatus, IsAsDocumented)
{
    const StatusRow &r = GetParam();
    folder("d", r.files);
    const Ran ran = run(r.arguments);
    EXPECT_EQ(ran.status, r.status) << ran.out.toStdString() << ran.err.toStdString();
    EXPECT_TRUE((ran.out + ran.err).contains(r.shows))
        << ran.out.toStdString() << ran.err.toStdString();
}

const StatusRow statusRows[] = {
    { "help", { "--help" }, {}, 0, "--wiederherstellen [--probe] [LOGDATEI]" },
    { "help_short", { "-h" }, {}, 0, "Rückgabewert: 0 alles erledigt" },
    { "version", { "--version" }, {}, 0, "Tarvolin 1.2\n" },
    { "unknown_option", { "--unbekannt", "d" }, {}, 2,
        "tarvolin: Unbekannte Option: --unbekannt\nAufruf: tarvolin [ORDNER]" },
    { "unknown_short_option", { "-x" }, {}, 2, "Unbekannte Option: -x" },
    { "rule_without_folder", { "--klein" }, {}, 2, "Es fehlt der Ordner" },
    { "two_rules", { "--klein", "--gross", "d" }, {}, 2, "Nur eine der Optionen" },
    { "rule_and_restore", { "--klein", "--wiederherstellen", "d" }, {}, 2,
        "Nur eine der Optionen" },
    { "probe_alone", { "--probe", "d" }, {}, 2, "--probe gilt nur mit" },
    { "two_folders", { "--klein", "d", "d" }, {}, 2, "Zu viele Angaben: d" },
    { "folder_missing", { "--klein", "nicht-da" }, {}, 2,
        "Ordner nicht lesbar: nicht-da: Gibt es nicht." },
    { "folder_is_a_file", { "--klein", "d/a.txt" }, { "a.txt" }, 2,
        "Ordner nicht lesbar: d/a.txt: Das ist kein Ordner." },
    { "klein_all_done", { "--klein", "d" }, { "Bild.JPG", "a.txt" }, 0, "bearbeitet: 2 von 2" },
    { "klein_refused", { "--klein", "d" }, { "A.txt", "a.txt" }, 1,
        "A.txt: nicht umbenannt: Es existiert schon eine gleichnamige Datei." },
    { "gross_all_done", { "--gross", "d" }, { "a.txt" }, 0, "a.txt -> A.TXT" },
    { "groß_all_done", { "--groß", "d" }, { "straße.txt" }, 0, "straße.txt -> STRAßE.TXT" },
    { "blanks_without_terminal", { "--leerzeichen-weg", "d" }, { "a b" }, 2, "--ja" },
    { "blanks_with_ja", { "--leerzeichen-weg", "--ja", "d" }, { "a b" }, 0, "a b -> ab" },
    { "blanks_refused", { "--leerzeichen-weg", "--ja", "d" }, { "a b", "ab" }, 1,
        "a b: nicht umbenannt" },
    { "probe_all_done", { "--klein", "--probe", "d" }, { "A.txt" }, 0, "A.txt -> a.txt" },
    { "probe_refused", { "--klein", "--probe", "d" }, { "A.txt", "a.txt" }, 1,
        "A.txt: nicht umbenannt" },
    { "blank_probe_needs_no_ja", { "--leerzeichen-weg", "--probe", "d" }, { "a b" }, 0,
        "a b -> ab" },
    { "restore_without_log", { "--wiederherstellen" }, {}, 2, "Logbuch nicht lesbar: " },
    { "restore_missing_log", { "--wiederherstellen", "fehlt.log" }, {}, 2,
        "Logbuch nicht lesbar: fehlt.log: Gibt es nicht." },
    { "restore_log_is_a_folder", { "--wiederherstellen", "d" }, {}, 2, "Logbuch nicht lesbar" },
};

INSTANTIATE_TEST_SUITE_P(Table, ExitStatus, testing::ValuesIn(statusRows),
    [](const testing::TestParamInfo<StatusRow> &info) {
        std::string name = info.param.tag;
        return name == "groß_all_done" ? std::string("gross_umlaut_all_done") : name;
    });

// Every option that --help names, the manual page describes.
TEST_F(Terminal, ManualPageNamesEveryOptionOfTheHelp)
{
    const QByteArray page = test::contentOf(TARVOLIN_SOURCE_DIR "/app/tarvolin.1");
    const Ran help = run({ "--help" });
    int options = 0;
    for (const QByteArray &line : help.out.split('\n')) {
        if (!line.startsWith("  -")) {
            continue;
        }
        for (QByteArray option : line.trimmed().split(' ')) {
            if (!option.startsWith('-')) {
                break;
            }
            option.replace(",", "");
            ++options;
            EXPECT_TRUE(page.contains(QByteArray(option).replace("-", "\\-")))
                << option.toStdString();
        }
    }
    EXPECT_EQ(options, 11);
}

TEST_F(Terminal, RunWritesALineForEachFileRenamedOrRefusedAndTheWindowsNotices)
{
    folder("d", { "A.txt", "a.txt", "Bild.JPG", "klein.txt" });
    const Ran ran = run({ "--klein", "d" });
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out,
        "A.txt: nicht umbenannt: Es existiert schon eine gleichnamige Datei.\n"
        "Bild.JPG -> bild.jpg\n"
        "Hinweis: Es wurden nicht alle Dateien bearbeitet\n"
        "Es existiert schon eine gleichnamige Datei.\n"
        "bearbeitet: 3 von 4\n");
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(
        test::entriesOf(work.path() + "d/"), Names({ "A.txt", "a.txt", "bild.jpg", "klein.txt" }));
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(programDir.path() + logFileName)))
        << "a case rule writes no log";
}

TEST_F(Terminal, BlankRemovalLogsAndNamesTheLog)
{
    const QByteArray d = folder("d", { "Meine Text Datei.txt", "ok.txt", "x\ty z" });
    const Ran ran = run({ "--leerzeichen-weg", "--ja", "d" });
    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_EQ(ran.out,
        "Meine Text Datei.txt -> MeineTextDatei.txt\n"
        "\"x\\ty z\" -> \"x\\tyz\"\n"
        "Hinweis zu Wiederherstellung: Die von Leerzeichen befreiten Dateien wurden im Logbuch\n"
            + programDir.path() + "Mit_Leerzeichen.log\nmit ihren Originalnamen gespeichert.\n"
            + "bearbeitet: 2 von 3\n");
    const QByteArray written = log();
    EXPECT_TRUE(written.startsWith(logHeader()));
    EXPECT_TRUE(written.contains(d + "Meine Text Datei.txt\r\n"));
}

// A run and a restore in a probe: the same lines as for real, and not one byte changes, neither in
// the folder nor in the program's folder, where the log stays as it was.
TEST_F(Terminal, ProbeChangesNothing)
{
    // A change of letter case cut short, which the window's file list would finish.
    folder("d", { "Bild 1.JPG", "a b", "ab", "A.txt", "x y", ".tarvolin~Notiz.txt" });
    const QByteArray restorable = work.createFolder("r");
    test::createFileIn(restorable, "MeineTextDatei.txt", "inhalt");
    const QByteArray logged = logHeader() + row + restorable + "Meine Text Datei.txt\r\n";
    test::createFileIn(programDir.path(), logFileName, logged);

    const auto before = snapshot(work.path());
    const auto programBefore = snapshot(programDir.path());
    for (const Args &arguments : { Args { "--klein", "--probe", "d" },
             Args { "--gross", "--probe", "d" }, Args { "--leerzeichen-weg", "--probe", "d" },
             Args { "--wiederherstellen", "--probe" } }) {
        SCOPED_TRACE(arguments.front());
        const Ran ran = run(arguments);
        EXPECT_NE(ran.status, 2) << ran.err.toStdString();
        EXPECT_TRUE(ran.out.contains("Probe, nichts wurde geändert.")) << ran.out.toStdString();
        EXPECT_EQ(snapshot(work.path()), before);
        EXPECT_EQ(snapshot(programDir.path()), programBefore);
    }

    const Ran blanks = run({ "--leerzeichen-weg", "--probe", "d" });
    EXPECT_EQ(blanks.status, 1);
    EXPECT_EQ(blanks.out,
        "a b: nicht umbenannt: Es existiert schon eine gleichnamige Datei.\n"
        "Bild 1.JPG -> Bild1.JPG\n"
        "x y -> xy\n"
        "Probe, nichts wurde geändert. bearbeitet würden: 2 von 5\n");
    const Ran restore = run({ "--wiederherstellen", "--probe" });
    EXPECT_EQ(restore.status, 0);
    EXPECT_EQ(restore.out,
        "Probe, nichts wird geändert.\nZeile 3: " + restorable
            + "MeineTextDatei.txt -> Meine Text Datei.txt\n"
              "Probe, nichts wurde geändert. wiederherzustellen: 1, übersprungen: 0, nicht "
              "wiederhergestellt: 0\n");
}

// The probe foretells, by the preview's prediction, the very lines the run then writes.
TEST_F(Terminal, ProbeForetellsTheRunLineByLine)
{
    const auto fileLines = [](const QByteArray &out) {
        QByteArrayList lines;
        for (const QByteArray &text : out.split('\n')) {
            if (text.contains(" -> ") || text.contains(": nicht umbenannt: ")) {
                lines << text;
            }
        }
        return lines;
    };
    const Names files
        = { "A.txt", "a.txt", "a b", "ab", "Bild 1.JPG", "b.JPG", "B.jpg", " ", "Straße X.txt" };
    for (const char *mode : { "--klein", "--gross", "--leerzeichen-weg" }) {
        SCOPED_TRACE(mode);
        const QByteArray name = QByteArray(mode).mid(2);
        folder(name, files);
        const Ran foretold = run({ mode, "--probe", "--ja", name.constData() });
        const Ran ran = run({ mode, "--ja", name.constData() });
        EXPECT_EQ(foretold.status, ran.status);
        EXPECT_FALSE(fileLines(ran.out).isEmpty());
        EXPECT_EQ(fileLines(foretold.out), fileLines(ran.out)) << ran.out.toStdString();
    }
}

TEST_F(Terminal, RestoreReportsEveryRowItCannotRestoreAndLeavesTheLogAlone)
{
    const QByteArray d = folder("d", { "ab", "cd", "c d", "EF" });
    const QByteArray logFile = work.path() + "anderes.log";
    const QByteArray logged = logHeader() + row + d + "a b\r\n" // 3: restored
        + "Hallo von einem anderen Programm\r\n" // 4
        + row + d + "c d\r\n" // 5: old name taken
        + row + d + "g h\r\n" // 6: gone
        + row + d + "e f\r\n" // 7: renamed since
        + row + d + "a b\r\n" // 8: the same file once more
        + row + d + "i j"; // 9: cut off
    test::createFileIn(work.path(), "anderes.log", logged);

    const Ran ran = run({ "--wiederherstellen", "anderes.log" });
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out,
        "Zeile 9: nichts getan, keine Zeile von Tarvolin: " + row + d + "i j\n" + "Zeile 8: " + d
            + "ab -> a b\n" + "Zeile 7: übersprungen, seitdem umbenannt in EF: " + d + "e f\n"
            + "Zeile 6: nicht wiederhergestellt, gh gibt es nicht mehr: " + d + "g h\n"
            + "Zeile 5: nicht wiederhergestellt, der alte Name ist schon vergeben: " + d + "c d\n"
            + "Zeile 4: nichts getan, keine Zeile von Tarvolin: Hallo von einem anderen Programm\n"
            + "Zeile 3: übersprungen, schon wiederhergestellt: " + d + "a b\n"
            + "wiederhergestellt: 1, übersprungen: 2, nicht wiederhergestellt: 4\n");
    EXPECT_EQ(test::entriesOf(d), Names({ "EF", "a b", "c d", "cd" }));
    EXPECT_EQ(test::contentOf(d + "a b"), "ab");
    EXPECT_EQ(test::contentOf(d + "c d"), "c d");
    EXPECT_EQ(test::contentOf(logFile), logged);
}

TEST_F(Terminal, TheRoundTripThroughTheProgram)
{
    const Names names = { "Meine  Text  Datei.txt", "a b c.txt", "ohne.txt" };
    const QByteArray d = folder("d", names);
    ASSERT_EQ(run({ "--leerzeichen-weg", "--ja", "d" }).status, 0);
    EXPECT_EQ(test::entriesOf(d), Names({ "MeineTextDatei.txt", "abc.txt", "ohne.txt" }));
    const Ran ran = run({ "--wiederherstellen" });
    EXPECT_EQ(ran.status, 0) << ran.out.toStdString();
    EXPECT_EQ(test::entriesOf(d), names);
    for (const QByteArray &name : names) {
        EXPECT_EQ(test::contentOf(d + name), name);
    }
}

// On a real terminal (a pseudo-terminal that script(1) opens) the question is asked there.
TEST_F(Terminal, BlankRemovalAsksOnATerminal)
{
    const QByteArray d = folder("d", { "a b", "c d" });
    const QByteArray command = QFile::encodeName(program) + " --leerzeichen-weg d";
    const Ran declined = runScript(command, "n\n");
    EXPECT_EQ(declined.status, 1);
    EXPECT_TRUE(declined.out.contains("Aktion durchführen? [j/n]")) << declined.out.toStdString();
    EXPECT_EQ(test::entriesOf(d), Names({ "a b", "c d" }));

    const Ran agreed = runScript(command, "j\n");
    EXPECT_EQ(agreed.status, 0);
    EXPECT_TRUE(agreed.out.contains("a b -> ab")) << agreed.out.toStdString();
    EXPECT_EQ(test::entriesOf(d), Names({ "ab", "cd" }));
}

// A reader that goes away early (a pipe into head) must not end the run between a rename and
// its log row: every file is renamed and logged all the same.
TEST_F(Terminal, ReaderThatGoesAwayEndsNoRunHalfWay)
{
    const QByteArray d = folder("d", numberedFiles(3000));
    QProcess shell;
    shell.setWorkingDirectory(QString::fromLocal8Bit(work.path()));
    shell.start(QStringLiteral("sh"),
        { QStringLiteral("-c"),
            QStringLiteral("'%1' --leerzeichen-weg --ja d | true").arg(program) });
    ASSERT_TRUE(shell.waitForFinished(60000));
    const Names left = test::entriesOf(d);
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                  [](const QByteArray &name) { return name.contains(' '); }),
        0);
    EXPECT_EQ(log().count(d + "Datei Nummer "), 3000);
}

// Ctrl-C at the question ends the program at once; nothing is renamed.
TEST_F(Terminal, CtrlCAtTheQuestionEndsWithNothingRenamed)
{
    const QByteArray d = folder("d", { "a b", "c d" });
    QProcess script;
    startOnTerminal(script, program + QStringLiteral(" --leerzeichen-weg d"));
    ASSERT_TRUE(script.waitForStarted());
    QByteArray shown;
    while (!shown.contains("[j/n]") && script.waitForReadyRead(20000)) {
        shown += script.readAllStandardOutput();
    }
    ASSERT_TRUE(shown.contains("[j/n]")) << shown.toStdString();
    script.write("\x03");
    ASSERT_TRUE(script.waitForFinished(20000));
    EXPECT_EQ(script.exitCode(), 1);
    EXPECT_EQ(test::entriesOf(d), Names({ "a b", "c d" }));
}

// The system's end in the middle of a run stops it after the file in hand: each file is renamed
// or not, and every renamed one has its log row.
TEST_F(Terminal, EndInTheMiddleOfARunLeavesEveryRenamedFileLogged)
{
    const Names files = numberedFiles(10000);
    const QByteArray d = folder("d", files);
    QProcess process;
    process.setWorkingDirectory(QString::fromLocal8Bit(work.path()));
    process.start(program,
        { QStringLiteral("--leerzeichen-weg"), QStringLiteral("--ja"), QStringLiteral("d") });
    ASSERT_TRUE(process.waitForStarted());
    // The first lines out: the run is under way.
    ASSERT_TRUE(process.waitForReadyRead(60000));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(60000));
    const Names left = test::entriesOf(d);
    const qsizetype renamed = std::count_if(
        left.begin(), left.end(), [](const QByteArray &name) { return !name.contains(' '); });
    EXPECT_EQ(left.size(), files.size());
    EXPECT_EQ(log().count(d + "Datei Nummer "), renamed);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), renamed < qsizetype(files.size()) ? 1 : 0);
    if (renamed < qsizetype(files.size())) {
        EXPECT_TRUE(process.readAllStandardOutput().contains("Abgebrochen"));
    }
}

TEST_F(Terminal, WindowWithoutDisplayTellsWhatIsMissing)
{
    const Ran ran = run({}, {}, QString());
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_TRUE(ran.err.startsWith("tarvolin: Keine grafische Anzeige gefunden: weder DISPLAY noch "
                                   "WAYLAND_DISPLAY ist gesetzt."))
        << ran.err.toStdString();
    const Ran withFolder = run({ "." }, {}, QString());
    EXPECT_EQ(withFolder.status, 2);

    // A display that is named but not there, as after an X session has ended.
    for (const QString &platform : { QString(), QStringLiteral("xcb") }) {
        const Ran unreachable = run({}, {}, platform, QStringLiteral(":65432"));
        EXPECT_EQ(unreachable.status, 2);
        EXPECT_TRUE(unreachable.err.startsWith(
            "tarvolin: Die grafische Anzeige DISPLAY=:65432 ist nicht erreichbar."))
            << unreachable.err.toStdString();
    }

    // A Wayland display named but not there, as in a terminal left over from an ended session.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE" }) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromLocal8Bit(work.path()));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-65432"));
    process.setProcessEnvironment(environment);
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    const QByteArray err = process.readAllStandardError();
    EXPECT_TRUE(err.startsWith("tarvolin: Die grafische Anzeige WAYLAND_DISPLAY=wayland-65432 ist "
                               "nicht erreichbar, und DISPLAY ist nicht gesetzt."))
        << err.toStdString();
}

// The terminal modes, --help and --version load Qt Core and none of the window toolkit, the
// display's libraries or the window's own: the dynamic loader names every library it opens.
TEST_F(Terminal, TerminalModesLoadNoLibraryOfTheWindow)
{
    const QByteArray d = folder("d", { "A b.txt" });
    test::createFileIn(work.path(), "alt.log", logHeader());
    const Args modes[] = {
        { "--version" },
        { "--help" },
        { "--klein", "--probe", "d" },
        { "--klein", "d" },
        { "--gross", "d" },
        { "--leerzeichen-weg", "--ja", "d" },
        { "--wiederherstellen", "--probe", "alt.log" },
        { "--unbekannt" },
    };
    int k = 0;
    for (const Args &arguments : modes) {
        SCOPED_TRACE(arguments.front());
        const QByteArray trace = work.path() + "loader-" + QByteArray::number(++k);
        QProcessEnvironment loader;
        loader.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        loader.insert(QStringLiteral("LD_DEBUG_OUTPUT"), QString::fromLocal8Bit(trace));
        run(arguments, {}, QStringLiteral("keine-anzeige"), QString(), loader);
        QByteArray opened;
        for (const QByteArray &name : test::entriesOf(work.path())) {
            if (name.startsWith("loader-" + QByteArray::number(k) + '.')) {
                opened += test::contentOf(work.path() + name);
            }
        }
        EXPECT_TRUE(opened.contains("file=libQt6Core.so.6")) << opened.toStdString();
        for (const char *window : { "libQt6Gui", "libQt6Widgets", "libQt6DBus", "libxcb", "libX11",
                 "libEGL", "libGL", "libfontconfig", "libfreetype", "libtarvolin_window" }) {
            EXPECT_FALSE(opened.contains(window)) << window;
        }
    }
}

// Without the window's library beside it the program says so, and its terminal modes still work.
TEST_F(Terminal, WindowWithoutItsLibraryTellsWhatIsMissing)
{
    ASSERT_TRUE(QFile::remove(windowLibrary));
    const Ran ran = run({}, {}, QStringLiteral("offscreen"));
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_TRUE(ran.err.startsWith("tarvolin: Das Fenster lässt sich nicht laden: "))
        << ran.err.toStdString();
    EXPECT_TRUE(ran.err.contains(QFile::encodeName(windowLibrary))) << ran.err.toStdString();

    folder("d", { "A.txt" });
    const Ran klein = run({ "--klein", "d" });
    EXPECT_EQ(klein.status, 0) << klein.err.toStdString();
    EXPECT_EQ(klein.out, "A.txt -> a.txt\nbearbeitet: 1 von 1\n");
}

} // namespace
} // namespace tarvolin
