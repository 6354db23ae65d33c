// The built program in a terminal, as a script or a person there starts it: exit statuses, what
// it writes, what it leaves alone.

#include "platform/filesystem.h"
#include "platform/permissionguard.h"
#include "platform/posix.h"
#include "platform/unfinishedrecord.h"
#include "renaming/renamelog.h"
#include "renaming/renamemode.h"
#include "support/exfatmount.h"
#include "support/mixedcasesite.h"
#include "support/tempdir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/limits.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <tuple>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;
using Args = std::vector<const char *>;

// The option of each mode, as the program's texts name it.
QByteArrayList modeArguments()
{
    QByteArrayList options;
    for (const QString &option : modeOptions()) {
        options << option.toUtf8();
    }
    return options;
}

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

using test::snapshot;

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
    { "help_short", { "-h" }, {}, 0, "Rückgabewert:\n  0  alle Dateien bearbeitet" },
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
    // A file of the user's own that looks like an interrupted name is not the program's.
    { "probe_leaves_a_look_alike", { "--klein", "--probe", "d" },
        { ".tarvolin~notes.txt", "A.txt" }, 0,
        "Probe, nichts wurde geändert. Zu bearbeiten: 1 von 1\n" },
    { "run_leaves_a_look_alike", { "--klein", "d" }, { ".tarvolin~notes.txt", "A.txt" }, 0,
        "A.txt -> a.txt\nbearbeitet: 1 von 1\n" },
    { "restore_without_log", { "--wiederherstellen" }, {}, 2, "Logbuch nicht lesbar: " },
    { "restore_missing_log", { "--wiederherstellen", "fehlt.log" }, {}, 2,
        "Logbuch nicht lesbar: fehlt.log: Gibt es nicht." },
    { "restore_log_is_a_folder", { "--wiederherstellen", "d" }, {}, 2, "Logbuch nicht lesbar" },
    { "links_all_found", { "--verweise", "d" }, { "index.html", "a.png" }, 0,
        "Seiten: 1, Verweise: 0, ohne Datei: 0\n" },
    { "links_probe_all_found", { "--verweise", "--klein", "--probe", "d" }, { "index.html" }, 0,
        "Danach repariert: 0, kaputt: 0, weiter ohne Datei: 0\n" },
    { "links_without_folder", { "--verweise" }, {}, 2, "Es fehlt der Ordner der Homepage" },
    { "links_folder_missing", { "--verweise", "nicht-da" }, {}, 2,
        "Ordner nicht lesbar: nicht-da: Gibt es nicht." },
    { "links_mode_without_probe", { "--verweise", "--klein", "d" }, {}, 2,
        "nur zusammen mit --probe" },
    { "links_probe_without_mode", { "--verweise", "--probe", "d" }, {}, 2,
        "--probe gilt mit --verweise nur zusammen mit" },
    { "links_and_restore", { "--verweise", "--wiederherstellen" }, {}, 2,
        "--verweise gilt nicht mit --wiederherstellen." },
    { "links_and_ja", { "--verweise", "--ja", "d" }, {}, 2, "--ja gilt nicht mit --verweise." },
    { "subfolders_without_rule", { "--unterordner", "d" }, {}, 2,
        "--unterordner gilt nur mit --klein, --gross oder --leerzeichen-weg." },
    { "folder_names_with_restore", { "--ordnernamen", "--wiederherstellen" }, {}, 2,
        "--ordnernamen gilt nur mit" },
    { "subfolders_with_links", { "--unterordner", "--verweise", "--klein", "--probe", "d" },
        { "index.html" }, 0, "Danach repariert: 0, kaputt: 0, weiter ohne Datei: 0\n" },
    { "subfolders_with_links_without_mode", { "--unterordner", "--verweise", "d" }, {}, 2,
        "--unterordner gilt nur mit" },
    { "subfolders_all_done", { "--klein", "--unterordner", "d" }, { "a.txt" }, 0,
        "Insgesamt bearbeitet: 1 von 1 in 1 Ordner\n" },
    { "subfolders_missing", { "--klein", "--unterordner", "nicht-da" }, {}, 2,
        "Ordner nicht lesbar: nicht-da: Gibt es nicht." },
    { "folder_names_probe_refused", { "--gross", "--ordnernamen", "--probe", "d" },
        { "A.TXT", "a.txt" }, 1, "a.txt: nicht umbenannt" },
};

INSTANTIATE_TEST_SUITE_P(Table, ExitStatus, testing::ValuesIn(statusRows),
    [](const testing::TestParamInfo<StatusRow> &info) {
        std::string name = info.param.tag;
        return name == "groß_all_done" ? std::string("gross_umlaut_all_done") : name;
    });

// A change of letter case killed between its two steps, on a stick: the probe tells what the
// run's tidying does about it, changing nothing, and the run finishes it first.
TEST_F(Terminal, ProbeTellsWhatTheRunDoesWithALeftOver)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    exfat.createFile("Bild.JPG", "bild");
    exfat.createFile("Foto.PNG", "foto");
    QProcess killed;
    killed.start(QStringLiteral(TARVOLIN_RENAMEONE),
        { QFile::decodeName(exfat.path()), QStringLiteral("Bild.JPG"), QStringLiteral("bild.jpg"),
            QStringLiteral("temporaryNamed"), QStringLiteral("bild.jpg") });
    ASSERT_TRUE(killed.waitForFinished(10'000));
    ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit);
    const QByteArray stick = exfat.path();

    const Ran probe = run({ "--klein", "--probe", stick.constData() });
    EXPECT_EQ(probe.status, 0) << probe.err.toStdString();
    EXPECT_EQ(probe.out,
        ".tarvolin~bild.jpg: von einem abgebrochenen Lauf, wird zu bild.jpg\n"
        "Foto.PNG -> foto.png\n"
        "Probe, nichts wurde geändert. Zu bearbeiten: 2 von 2\n");
    EXPECT_EQ(exfat.entries(), Names({ ".tarvolin~bild.jpg", "Foto.PNG" }));

    const Ran ran = run({ "--klein", stick.constData() });
    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_EQ(ran.out, "Foto.PNG -> foto.png\nbearbeitet: 2 von 2\n");
    EXPECT_EQ(exfat.entries(), Names({ "bild.jpg", "foto.png" }));
    EXPECT_EQ(exfat.content("bild.jpg"), "bild");
}

// Every option that --help names, the manual page describes.
TEST_F(Terminal, ManualPageNamesEveryOptionOfTheHelp)
{
    const QByteArray page = test::contentOf(TARVOLIN_SOURCE_DIR "/app/tarvolin.1");
    const Ran help = run({ "--help" });
    QByteArrayList options;
    for (const QByteArray &line : help.out.split('\n')) {
        if (!line.startsWith("  -")) {
            continue;
        }
        for (QByteArray option : line.trimmed().split(' ')) {
            if (!option.startsWith('-')) {
                break;
            }
            option.replace(",", "");
            options << option;
            EXPECT_TRUE(page.contains(QByteArray(option).replace("-", "\\-")))
                << option.toStdString();
        }
    }
    // The help's lines were read: every mode's options are among them.
    for (const RenameMode mode : allModes) {
        for (const QString &name : terminalOptionNames(mode)) {
            EXPECT_TRUE(options.contains("--" + name.toUtf8())) << name.toStdString();
        }
    }
    EXPECT_TRUE(options.contains("--help"));
}

// The manual page is written by hand: it names every name of every mode's option.
TEST(ManualPage, NamesEveryOptionOfEveryMode)
{
    const QByteArray page = test::contentOf(TARVOLIN_SOURCE_DIR "/app/tarvolin.1");
    for (const RenameMode mode : allModes) {
        for (const QString &name : terminalOptionNames(mode)) {
            const QByteArray option = "\\-\\-" + name.toUtf8().replace("-", "\\-");
            EXPECT_TRUE(page.contains(option)) << option.toStdString();
        }
    }
}

// The help ends with every exit case that the manual page lists, in the same words.
TEST_F(Terminal, HelpListsTheExitCasesOfTheManualPage)
{
    const Ran help = run({ "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.endsWith(
        "Rückgabewert:\n"
        "  0  alle Dateien bearbeitet, jede Zeile des Logbuchs wiederhergestellt oder\n"
        "     übersprungen, jeder Verweis findet seine Datei (--verweise), oder das Fenster\n"
        "     mit „Ende“ geschlossen\n"
        "  1  eine Datei nicht umbenannt, eine Zeile des Logbuchs nicht wiederhergestellt,\n"
        "     die Frage vor dem Entfernen der Leerzeichen verneint, der Lauf mit Strg+C oder\n"
        "     vom System beendet, das Logbuch ließ sich nicht schreiben, eine Seite nicht\n"
        "     angepasst (--verweise-anpassen), oder ein Verweis findet seine Datei nicht\n"
        "     (--verweise), auch nach dem Lauf nicht (mit --probe)\n"
        "  2  falscher Aufruf, ORDNER oder LOGDATEI nicht lesbar, --leerzeichen-weg ohne\n"
        "     Terminal zum Antworten und ohne --ja, oder keine grafische Anzeige für das\n"
        "     Fenster\n"))
        << help.out.toStdString();
    // The page's cases, each of which the help names.
    const QByteArray page = test::contentOf(TARVOLIN_SOURCE_DIR "/app/tarvolin.1");
    for (const char *phrase :
        { "Ende", "wiederhergestellt", "verneint", "Strg+C", "vom System", "nicht schreiben",
            "nicht angepasst", "ohne Terminal zum Antworten", "grafische Anzeige" }) {
        EXPECT_TRUE(page.contains(phrase)) << phrase;
    }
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

// The log cannot be written (something else stands under its name): each row brings the message,
// the renames go on, and the end tells how many files the log misses instead of naming it.
TEST_F(Terminal, BlankRemovalWithoutALogSaysSoWithTheCount)
{
    ASSERT_EQ(::mkdir((programDir.path() + logFileName).constData(), 0755), 0);
    folder("d", { "a b", "c d", "ef" });
    const Ran ran = run({ "--leerzeichen-weg", "--ja", "d" });
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out,
        "a b -> ab\n"
        "c d -> cd\n"
        "Hinweis zu Wiederherstellung: Die Originalnamen von 2 Dateien konnten nicht ins Logbuch "
        "geschrieben werden.\nIhre Leerzeichen lassen sich daher nicht aus dem Logbuch "
        "wiederherstellen.\n"
        "bearbeitet: 2 von 3\n");
    // At start, where the log would be made, and for each of the two rows.
    EXPECT_EQ(ran.err,
        "tarvolin: Fehler beim Erstellen des Logbuches\n"
        "tarvolin: Fehler beim Erstellen des Logbuches\n"
        "tarvolin: Fehler beim Erstellen des Logbuches\n");
    EXPECT_EQ(test::entriesOf(work.path() + "d/"), Names({ "ab", "cd", "ef" }));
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
    std::vector<Args> probes;
    const QByteArrayList modes = modeArguments();
    for (const QByteArray &mode : modes) {
        probes.push_back({ mode.constData(), "--probe", "d" });
    }
    probes.push_back({ "--wiederherstellen", "--probe" });
    for (const Args &arguments : probes) {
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
        "Probe, nichts wurde geändert. Zu bearbeiten: 2 von 5\n");
    const Ran restore = run({ "--wiederherstellen", "--probe" });
    EXPECT_EQ(restore.status, 0);
    EXPECT_EQ(restore.out,
        "Probe, nichts wird geändert.\nZeile 3: " + restorable
            + "MeineTextDatei.txt -> Meine Text Datei.txt\n"
              "Probe, nichts wurde geändert. Wiederherzustellen: 1, übersprungen: 0, nicht "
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
    for (const QByteArray &option : modeArguments()) {
        const char *mode = option.constData();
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

// The references that find no file, page and line; with a mode what its run mends and breaks,
// which a real run then does.
TEST_F(Terminal, LinksTellWhichReferencesFindNoFileAndWhatARunDoesToThem)
{
    const QByteArray site = folder("w", { "Foto.JPG", "Urlaub Bild.png" });
    test::createFileIn(site, "index.html",
        "<html><body>\n"
        "<img src=\"foto.jpg\"> <img src=\"Urlaub%20Bild.png\">\n"
        "<a href=\"sub/Seite.html\">s</a> <a href=\"https://example.org/\">x</a>\n");
    const QByteArray sub = site + "sub/";
    ASSERT_EQ(::mkdir(sub.constData(), 0755), 0);
    test::createFileIn(sub, "Seite.html", "<img src=\"../Foto.JPG\">\n<img src=\"/fehlt.png\">\n");
    const auto before = snapshot(work.path());

    const Ran now = run({ "--verweise", "w" });
    EXPECT_EQ(now.status, 1) << now.err.toStdString();
    EXPECT_EQ(now.out.toStdString(),
        "index.html:2: „foto.jpg“ findet keine Datei, sie heißt „Foto.JPG“\n"
        "sub/Seite.html:2: „/fehlt.png“ findet keine Datei, und nichts Ähnliches ist da\n"
        "Seiten: 2, Verweise: 5, ohne Datei: 2\n");

    const Ran probe = run({ "--verweise", "--klein", "--probe", "w" });
    EXPECT_EQ(probe.status, 1) << probe.err.toStdString();
    EXPECT_EQ(probe.out.toStdString(),
        "index.html:2: „foto.jpg“ findet keine Datei, sie heißt „Foto.JPG“; passt danach\n"
        "index.html:2: „Urlaub%20Bild.png“ passt danach nicht mehr\n"
        "sub/Seite.html:1: „../Foto.JPG“ passt danach nicht mehr\n"
        "sub/Seite.html:2: „/fehlt.png“ findet keine Datei, und nichts Ähnliches ist da\n"
        "Seiten: 2, Verweise: 5, ohne Datei: 2\n"
        "Probe, nichts wurde geändert. Danach repariert: 1, kaputt: 2, weiter ohne Datei: 1\n");
    EXPECT_EQ(snapshot(work.path()), before);

    ASSERT_EQ(run({ "--klein", "w" }).status, 0);
    const Ran after = run({ "--verweise", "w" });
    EXPECT_EQ(after.status, 1);
    EXPECT_EQ(after.out.toStdString(),
        "index.html:2: „Urlaub%20Bild.png“ findet keine Datei, sie heißt „urlaub bild.png“\n"
        "sub/Seite.html:1: „../Foto.JPG“ findet keine Datei, sie heißt „foto.jpg“\n"
        "sub/Seite.html:2: „/fehlt.png“ findet keine Datei, und nichts Ähnliches ist da\n"
        "Seiten: 2, Verweise: 5, ohne Datei: 3\n");
}

// A page out of bounds is not read and is named with its reason: a link out of the site, one to
// /proc, a sparse terabyte. A link into a folder the check leaves alone (a hidden one) is not
// judged, and not counted as one that stays without its file.
TEST_F(Terminal, LinksNameThePagesNotReadAndLeaveUnjudgedOnesUncounted)
{
    const QByteArray site = folder("w", { "Foto.JPG" });
    test::createFileIn(
        site, "index.html", "<img src=\"foto.jpg\">\n<img src=\".versteckt/a.png\">\n");
    ASSERT_EQ(::symlink("/proc/self/pagemap", (site + "pagemap.html").constData()), 0);
    test::createFileIn(work.path(), "fremd.html", "<img src=\"x.png\">");
    ASSERT_EQ(::symlink("../fremd.html", (site + "fremd.html").constData()), 0);
    test::createFileIn(site, "riesig.html");
    ASSERT_EQ(::truncate((site + "riesig.html").constData(), qint64(1) << 40), 0);
    work.createFolder("w/.versteckt");

    const Ran checked = run({ "--verweise", "--klein", "--probe", "w" });
    EXPECT_EQ(checked.status, 1) << checked.err.toStdString();
    EXPECT_EQ(checked.out.toStdString(),
        "fremd.html: nicht gelesen, eine Verknüpfung aus der Website hinaus\n"
        "pagemap.html: nicht gelesen, eine Verknüpfung aus der Website hinaus\n"
        "riesig.html: nicht gelesen, größer als 64 MiB\n"
        "index.html:1: „foto.jpg“ findet keine Datei, sie heißt „Foto.JPG“; passt danach\n"
        "Seiten: 4, Verweise: 2, ohne Datei: 1, nicht gelesen: 3\n"
        "Probe, nichts wurde geändert. Danach repariert: 1, kaputt: 0, weiter ohne Datei: 0\n");
}

// The references a link check or a run's lines tell of ("page:line: „written“"), by what they say:
// "missing" for one that finds no file now, the fate for one that a run mends or breaks.
std::map<QByteArray, QByteArrayList> linkLines(const QByteArray &out)
{
    std::map<QByteArray, QByteArrayList> told;
    for (const QByteArray &line : out.split('\n')) {
        const qsizetype close = line.indexOf("“");
        if (close < 0) {
            continue;
        }
        const QByteArray reference = line.left(close + qsizetype(strlen("“")));
        if (line.contains("findet keine Datei")) {
            told["missing"] << reference;
        }
        for (const char *fate :
            { "passt danach nicht mehr", "passt danach", "passt nicht mehr", "passt jetzt" }) {
            if (line.endsWith(fate)) {
                told[fate] << reference;
                break;
            }
        }
    }
    return told;
}

// Every page of the site counts, also for a folder below its root that has an index page of its
// own; a probe of the run says what it does to them, the link check with the run's mode exits 1
// only where a reference would find no file after the run.
TEST_F(Terminal, TheWholeSiteCountsForARunInOneOfItsFolders)
{
    const QByteArray site = folder("site", {});
    test::createFileIn(site, "index.html", "<img src=\"galerie/Bild.JPG\">\n");
    const QByteArray galerie = folder("site/galerie", { "Bild.JPG" });
    test::createFileIn(galerie, "index.html", "<img src=\"bild.jpg\">\n");
    QProcessEnvironment home;
    home.insert(QStringLiteral("HOME"), QFile::decodeName(work.path()));

    const Ran check = run({ "--verweise", "--klein", "--probe", "site/galerie" }, {}, {}, {}, home);
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out.toStdString(),
        "index.html:1: „galerie/Bild.JPG“ passt danach nicht mehr\n"
        "galerie/index.html:1: „bild.jpg“ findet keine Datei, sie heißt „Bild.JPG“; passt danach\n"
        "Seiten: 2, Verweise: 2, ohne Datei: 1\n"
        "Probe, nichts wurde geändert. Danach repariert: 1, kaputt: 1, weiter ohne Datei: 0\n");

    const Ran probe = run({ "--klein", "--probe", "site/galerie" }, {}, {}, {}, home);
    EXPECT_EQ(probe.status, 0);
    EXPECT_EQ(probe.out.toStdString(),
        "Bild.JPG -> bild.jpg\n"
        "index.html:1: „galerie/Bild.JPG“ passt danach nicht mehr\n"
        "galerie/index.html:1: „bild.jpg“ passt danach\n"
        "Verweise der Website: danach repariert: 1, kaputt: 1, weiter ohne Datei: 0\n"
        "Probe, nichts wurde geändert. Zu bearbeiten: 2 von 2\n");

    QFile index(QFile::decodeName(site + "index.html"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    index.write("<img src=\"galerie/bild.jpg\">\n");
    index.close();
    EXPECT_EQ(
        run({ "--verweise", "--klein", "--probe", "site/galerie" }, {}, {}, {}, home).status, 0);

    const Ran real = run({ "--klein", "site/galerie" }, {}, {}, {}, home);
    EXPECT_EQ(real.status, 0);
    EXPECT_EQ(real.out.toStdString(),
        "Bild.JPG -> bild.jpg\n"
        "index.html:1: „galerie/bild.jpg“ passt jetzt\n"
        "galerie/index.html:1: „bild.jpg“ passt jetzt\n"
        "Verweise der Website: repariert: 2, kaputt: 0, ohne Datei: 0\n"
        "bearbeitet: 2 von 2\n");
}

// What a tree run with folder names is foretold to break is what the real run breaks, and what it
// is foretold to mend finds its file after it, reference by reference.
TEST_F(Terminal, TreeRunBreaksTheReferencesItsProbeForetells)
{
    const QByteArray site = folder("site", { "Logo.PNG" });
    folder("site/Neue Bilder", { "Urlaub.JPG", "strand.jpg" });
    const QByteArray galerie = folder("site/Galerie", {});
    folder("site/Neue Bilder/Alt", { "Foto 1.JPG" });
    test::createFileIn(site, "index.html",
        "<img src=\"Logo.PNG\"> <img src=\"logo.png\">\n"
        "<a href=\"Galerie/seite.html\">g</a> <a href=\"galerie/seite.html\">g</a>\n"
        "<img src=\"Neue%20Bilder/Urlaub.JPG\"> <img src=\"neue bilder/urlaub.jpg\">\n"
        "<img src=\"Neue Bilder/strand.jpg\"> <img src=\"/Neue Bilder/Alt/Foto%201.JPG\">\n"
        "<img src=\"neue bilder/alt/foto 1.jpg\"> <img src=\"fehlt.png\">\n");
    test::createFileIn(galerie, "seite.html",
        "<img src=\"../Neue Bilder/Urlaub.JPG\">\n<img src=\"../logo.png\">\n"
        "<img src=\"/Neue Bilder/Alt/\">\n");
    QProcessEnvironment home;
    home.insert(QStringLiteral("HOME"), QFile::decodeName(work.path()));
    const Args tree = { "--klein", "--unterordner", "--ordnernamen", "site" };

    const Ran before = run({ "--verweise", "site" }, {}, {}, {}, home);
    const Ran foretold
        = run({ "--verweise", "--klein", "--probe", "--unterordner", "--ordnernamen", "site" }, {},
            {}, {}, home);
    EXPECT_EQ(foretold.status, 1) << foretold.out.toStdString();
    const Ran real = run(tree, {}, {}, {}, home);
    EXPECT_EQ(real.status, 0) << real.out.toStdString();
    const Ran after = run({ "--verweise", "site" }, {}, {}, {}, home);

    // The pages are named as after the run, which gives them lower-case names too.
    const auto lowered = [](QByteArrayList lines) {
        for (QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            line = line.left(colon).toLower() + line.mid(colon);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    auto foretoldLines = linkLines(foretold.out);
    const QByteArrayList broken = lowered(foretoldLines["passt danach nicht mehr"]);
    const QByteArrayList mended = lowered(foretoldLines["passt danach"]);
    EXPECT_EQ(broken.size(), 7) << foretold.out.toStdString();
    EXPECT_EQ(mended.size(), 5) << foretold.out.toStdString();
    QByteArrayList missingAfter = lowered(linkLines(after.out)["missing"]);
    QByteArrayList expected = broken;
    for (const QByteArray &line : lowered(linkLines(before.out)["missing"])) {
        if (!mended.contains(line)) {
            expected << line;
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(missingAfter, expected);
    EXPECT_TRUE(real.out.contains("Die Umbenennung hat 7 Verweise in 2 Seiten kaputt gemacht. Ein "
                                  "Lauf derselben Art mit --verweise-anpassen passt die Seiten "
                                  "an, auch jetzt noch.\n"))
        << real.out.toStdString();
}

using test::mixedCaseSite;

// With --verweise-anpassen the run rewrites every reference it breaks, and every one that missed
// its file only by letter case, in every page of the site, those it renames under their new
// names; each page differs only in its references, and the undo gives every name and every byte
// back.
TEST_F(Terminal, MendingRewritesTheReferencesAndTheUndoGivesEverythingBack)
{
    const QByteArray site = mixedCaseSite(work);
    QProcessEnvironment home;
    home.insert(QStringLiteral("HOME"), QFile::decodeName(work.path()));
    const auto before = snapshot(work.path());
    const Args mend
        = { "--klein", "--unterordner", "--ordnernamen", "--verweise-anpassen", "site" };

    Args probe = mend;
    probe.insert(probe.begin(), "--probe");
    const Ran foretold = run(probe, {}, {}, {}, home);
    EXPECT_EQ(foretold.status, 0) << foretold.out.toStdString();
    EXPECT_TRUE(foretold.out.contains("Seiten anzupassen: 3, Verweise anzupassen: 7\n"))
        << foretold.out.toStdString();
    EXPECT_TRUE(foretold.out.contains(
        "galerie/seite 1.html:2: „../Bilder/Foto.JPG“ -> „../bilder/foto.jpg“\n"))
        << foretold.out.toStdString();
    EXPECT_EQ(snapshot(work.path()), before);

    const Ran mended = run(mend, {}, {}, {}, home);
    EXPECT_EQ(mended.status, 0) << mended.out.toStdString();
    EXPECT_TRUE(mended.out.contains("Seiten angepasst: 3, Verweise angepasst: 7\n"))
        << mended.out.toStdString();
    const std::map<QByteArray, QByteArray> after = snapshot(work.path());
    EXPECT_EQ(after,
        (std::map<QByteArray, QByteArray> {
            { "site/bilder/foto.jpg", "foto" },
            { "site/bilder/urlaub.jpg", "urlaub" },
            { "site/galerie/seite 1.html",
                "<img src=\"../bilder/urlaub.jpg\">\r\n<img srcset=\"../bilder/foto.jpg "
                "2x\">\r\n" },
            { "site/index.html",
                "<!DOCTYPE html>\n<html><head><link rel=\"stylesheet\" href=\"stil/haupt.css\">"
                "</head>\n<body>\n<img src=\"bilder/urlaub.jpg\" alt=\"Urlaub &amp; Meer\">\n"
                "<a href=\"galerie/seite%201.html#oben\">Galerie</a>\n"
                "<img src=\"/bilder/foto.jpg\">\n"
                "<!-- <img src=\"Bilder/Urlaub.JPG\"> -->\n</body></html>\n" },
            { "site/stil/haupt.css", "body { background: url(\"../bilder/urlaub.jpg\") }\n" },
        }));
    const Ran checked = run({ "--verweise", "site" }, {}, {}, {}, home);
    EXPECT_EQ(checked.status, 0) << checked.out.toStdString();

    const Ran undone = run({ "--rückgängig" }, {}, {}, {}, home);
    EXPECT_EQ(undone.status, 0) << undone.out.toStdString();
    EXPECT_EQ(snapshot(work.path()), before);

    // The undo undone is the run again, pages and all, and undone once more all is as before: a
    // page the run renamed and rewrote is known by each number it had.
    const Ran redone = run({ "--rückgängig" }, {}, {}, {}, home);
    EXPECT_EQ(redone.status, 0) << redone.out.toStdString();
    EXPECT_EQ(snapshot(work.path()), after) << redone.out.toStdString();
    const Ran undoneAgain = run({ "--rückgängig" }, {}, {}, {}, home);
    EXPECT_EQ(undoneAgain.status, 0) << undoneAgain.out.toStdString();
    EXPECT_EQ(snapshot(work.path()), before);
}

// What a run broke without mending, a later run of the same kind with --verweise-anpassen mends:
// the references now miss their files only by letter case.
TEST_F(Terminal, ALaterRunMendsWhatARunBroke)
{
    mixedCaseSite(work);
    QProcessEnvironment home;
    home.insert(QStringLiteral("HOME"), QFile::decodeName(work.path()));
    EXPECT_EQ(
        run({ "--klein", "--unterordner", "--ordnernamen", "site" }, {}, {}, {}, home).status, 0);
    EXPECT_EQ(run({ "--verweise", "site" }, {}, {}, {}, home).status, 1);
    const Ran later
        = run({ "--klein", "--unterordner", "--ordnernamen", "--verweise-anpassen", "site" }, {},
            {}, {}, home);
    EXPECT_EQ(later.status, 0) << later.out.toStdString();
    EXPECT_TRUE(later.out.contains("Seiten angepasst: 3, Verweise angepasst: 7\n"))
        << later.out.toStdString();
    EXPECT_EQ(run({ "--verweise", "site" }, {}, {}, {}, home).status, 0);
}

// A page that is a link, one with a second name, and one that may not be written are reported
// and left as they are; the exit status says so; the renames are made all the same, and the undo
// takes them back. A read-only page is rewritten and stays read-only.
TEST_F(Terminal, PagesThatMayNotBeRewrittenAreReportedAndLeft)
{
    const QByteArray site = folder("site", { "Bild.JPG" });
    test::createFileIn(site, "index.html", "<img src=\"Bild.JPG\">");
    test::createFileIn(site, "nur-lesen.html", "<img src=\"Bild.JPG\">");
    ASSERT_EQ(::chmod((site + "nur-lesen.html").constData(), 0444), 0);
    test::createFileIn(site, "doppelt.html", "<img src=\"Bild.JPG\">");
    ASSERT_EQ(
        ::link((site + "doppelt.html").constData(), (work.path() + "zweiter.html").constData()), 0);
    ASSERT_EQ(::symlink("index.html", (site + "verweis.html").constData()), 0);
    QProcessEnvironment home;
    home.insert(QStringLiteral("HOME"), QFile::decodeName(work.path()));

    const Ran mended = run({ "--klein", "--verweise-anpassen", "site" }, {}, {}, {}, home);
    EXPECT_EQ(mended.status, 1) << mended.out.toStdString();
    EXPECT_TRUE(mended.out.contains(
        "doppelt.html: nicht angepasst, sie hat weitere Namen (harte Verknüpfungen)\n"))
        << mended.out.toStdString();
    EXPECT_TRUE(mended.out.contains(
        "verweis.html: nicht angepasst, sie ist eine Verknüpfung oder liegt hinter einer\n"))
        << mended.out.toStdString();
    EXPECT_TRUE(mended.out.contains("Seiten angepasst: 2, Verweise angepasst: 2, Seiten nicht "
                                    "angepasst: 2\n"))
        << mended.out.toStdString();
    EXPECT_EQ(test::contentOf(site + "index.html"), "<img src=\"bild.jpg\">");
    EXPECT_EQ(test::contentOf(site + "nur-lesen.html"), "<img src=\"bild.jpg\">");
    struct stat readOnly;
    ASSERT_EQ(::stat((site + "nur-lesen.html").constData(), &readOnly), 0);
    EXPECT_EQ(readOnly.st_mode & 07777, 0444u);
    EXPECT_EQ(test::contentOf(site + "doppelt.html"), "<img src=\"Bild.JPG\">");
    EXPECT_EQ(test::entriesOf(site),
        Names({ "bild.jpg", "doppelt.html", "index.html", "nur-lesen.html", "verweis.html" }));

    EXPECT_EQ(run({ "--rückgängig" }, {}, {}, {}, home).status, 0);
    EXPECT_EQ(test::contentOf(site + "index.html"), "<img src=\"Bild.JPG\">");
    EXPECT_EQ(test::contentOf(site + "nur-lesen.html"), "<img src=\"Bild.JPG\">");
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(site + "Bild.JPG")));
}

// A page that is a link is not written, but holds what the page it leads to holds after the run,
// read from the link's own folder: the probe and the run count its references by that, as the
// link check finds them afterwards.
struct LinkPageRow
{
    const char *name;
    Args options;
    int repaired; // the run's references repaired, as the probe foretold
    int broken;
    int missing; // and those without a file
    QByteArray told; // its broken references, told; empty: none
    QByteArray afterwards; // the link check's count after the run
};

class LinkPages : public Terminal, public testing::WithParamInterface<LinkPageRow>
{
};

TEST_P(LinkPages, CountAsWhatTheyHoldAfterTheRun)
{
    const LinkPageRow &row = GetParam();
    const QByteArray site = folder("site", { "Bild.JPG" });
    const QByteArray unter = folder("site/unter", { "Bild.JPG" });
    test::createFileIn(site, "index.html", "<img src=\"Bild.JPG\">");
    test::createFileIn(site, "anders.html", "<img src=\"unter/Bild.JPG\">");
    // Beside its page: the same references, the same files.
    ASSERT_EQ(::symlink("index.html", (site + "verweis.html").constData()), 0);
    // Read from unter/: "Bild.JPG" is unter/Bild.JPG.
    ASSERT_EQ(::symlink("../index.html", (unter + "oben.html").constData()), 0);
    // Read from unter/: "unter/Bild.JPG" finds nothing, before and after.
    ASSERT_EQ(::symlink("../anders.html", (unter + "fremd.html").constData()), 0);
    QProcessEnvironment home;
    home.insert(QStringLiteral("HOME"), QFile::decodeName(work.path()));
    Args arguments = row.options;
    arguments.insert(arguments.begin(), "--klein");
    arguments.push_back("--verweise-anpassen");
    arguments.push_back("site");
    Args probing = arguments;
    probing.insert(probing.end() - 1, "--probe");

    const Ran probe = run(probing, {}, {}, {}, home);
    const QByteArray counts = "repariert: " + QByteArray::number(row.repaired)
        + ", kaputt: " + QByteArray::number(row.broken) + ", ";
    EXPECT_TRUE(probe.out.contains("Verweise der Website: danach " + counts
        + "weiter ohne Datei: " + QByteArray::number(row.missing) + '\n'))
        << probe.out.toStdString();
    const Ran ran = run(arguments, {}, {}, {}, home);
    EXPECT_TRUE(ran.out.contains("Verweise der Website: " + counts
        + "ohne Datei: " + QByteArray::number(row.missing) + '\n'))
        << ran.out.toStdString();
    EXPECT_EQ(ran.out.contains("passt nicht mehr"), !row.told.isEmpty()) << ran.out.toStdString();
    if (!row.told.isEmpty()) {
        EXPECT_TRUE(ran.out.contains(row.told + " passt nicht mehr\n")) << ran.out.toStdString();
    }
    EXPECT_EQ(test::contentOf(site + "index.html"), "<img src=\"bild.jpg\">");
    const Ran check = run({ "--verweise", "site" }, {}, {}, {}, home);
    EXPECT_TRUE(check.out.contains(row.afterwards + '\n')) << check.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Runs, LinkPages,
    testing::Values(LinkPageRow { "Tree", { "--unterordner" }, 2, 0, 1, {},
                        "Seiten: 5, Verweise: 5, ohne Datei: 1" },
        // unter/Bild.JPG keeps its name, which the page rewritten no longer names.
        LinkPageRow { "RootOnly", {}, 1, 1, 1, "unter/oben.html:1: „Bild.JPG“",
            "Seiten: 5, Verweise: 5, ohne Datei: 2" }),
    [](const testing::TestParamInfo<LinkPageRow> &info) { return std::string(info.param.name); });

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
            + "Wiederhergestellt: 1, übersprungen: 2, nicht wiederhergestellt: 4\n");
    EXPECT_EQ(test::entriesOf(d), Names({ "EF", "a b", "c d", "cd" }));
    EXPECT_EQ(test::contentOf(d + "a b"), "ab");
    EXPECT_EQ(test::contentOf(d + "c d"), "c d");
    EXPECT_EQ(test::contentOf(logFile), logged);
}

// The row goes out before its rename and is taken back where the rename is refused: the log
// holds the renamed files alone.
TEST_F(Terminal, RefusedBlankRemovalLeavesNoRow)
{
    const QByteArray d = folder("d", { "a b", "ab", "c d" });
    const Ran ran = run({ "--leerzeichen-weg", "--ja", "d" });
    EXPECT_EQ(ran.status, 1);
    const QByteArray written = log();
    ASSERT_TRUE(written.startsWith(logHeader()));
    EXPECT_EQ(written.sliced(logHeader().size()).mid(28), d + "c d\r\n");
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

// A log that another user, or a crash, could have made: the restore opens only the user's own,
// acts only on rows a run could have written, and says which line it left alone. The data folder
// "d" holds "ab" (from "a b") and the folder "xy" (from "x y"); "link" leads to "d".
struct HostileRow
{
    const char *tag;
    // Makes the log in the folder "logs" of the data folder; returns its path. d: the data
    // folder "d", with the separator.
    QByteArray (*make)(const QByteArray &logs, const QByteArray &d);
    int status;
    QByteArray shows;
};

QByteArray writeLog(const QByteArray &path, const QByteArray &content, mode_t mode = 0644)
{
    QFile file(QFile::decodeName(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    EXPECT_EQ(::chmod(path.constData(), mode), 0);
    return path;
}

// Others may write the folder, as in a shared program folder.
QByteArray shared(const QByteArray &logs)
{
    EXPECT_EQ(::chmod(logs.constData(), 0777), 0);
    return logs;
}

const HostileRow hostileRows[] = {
    { "link_in_a_shared_folder",
        [](const QByteArray &logs, const QByteArray &d) {
            writeLog(d + "eigenes.log", logHeader() + row + d + "a b\r\n");
            EXPECT_EQ(::symlink((d + "eigenes.log").constData(),
                          (shared(logs) + "Mit_Leerzeichen.log").constData()),
                0);
            return logs + "Mit_Leerzeichen.log";
        },
        2, "ist eine Verknüpfung, gehört nicht Ihnen" },
    { "another_users_log_in_a_shared_folder",
        [](const QByteArray &logs, const QByteArray &d) {
            const QByteArray path
                = writeLog(shared(logs) + "Mit_Leerzeichen.log", logHeader() + row + d + "a b\r\n");
            EXPECT_EQ(::chown(path.constData(), 65534, 65534), 0);
            return path;
        },
        2, "gehört nicht Ihnen" },
    { "own_log_others_may_write_in_a_shared_folder",
        [](const QByteArray &logs, const QByteArray &d) {
            return writeLog(
                shared(logs) + "Mit_Leerzeichen.log", logHeader() + row + d + "a b\r\n", 0666);
        },
        2, "darf von anderen geändert werden" },
    { "fifo",
        [](const QByteArray &logs, const QByteArray &) {
            EXPECT_EQ(::mkfifo((logs + "Mit_Leerzeichen.log").constData(), 0600), 0);
            return logs + "Mit_Leerzeichen.log";
        },
        2, "Das ist keine gewöhnliche Datei." },
    { "dot_dot_in_the_path",
        [](const QByteArray &logs, const QByteArray &d) {
            return writeLog(logs + "Mit_Leerzeichen.log", logHeader() + row + d + "../d/a b\r\n");
        },
        1, "Zeile 3: nichts getan, \".\" oder \"..\" im Pfad" },
    { "dot_in_the_path",
        [](const QByteArray &logs, const QByteArray &d) {
            return writeLog(logs + "Mit_Leerzeichen.log", logHeader() + row + d + "./a b\r\n");
        },
        1, "Zeile 3: nichts getan, \".\" oder \"..\" im Pfad" },
    { "a_fifo",
        [](const QByteArray &logs, const QByteArray &) {
            EXPECT_EQ(::mkdir((logs + "e").constData(), 0755), 0);
            EXPECT_EQ(::mkfifo((logs + "e/xy").constData(), 0600), 0);
            return writeLog(logs + "Mit_Leerzeichen.log", logHeader() + row + logs + "e/x y\r\n");
        },
        1,
        "Zeile 3: nichts getan, der Name ohne Leerzeichen ist weder eine gewöhnliche Datei noch "
        "ein Ordner" },
    { "a_hidden_name",
        [](const QByteArray &logs, const QByteArray &d) {
            test::createFileIn(d, ".ab", "hidden");
            return writeLog(logs + "Mit_Leerzeichen.log", logHeader() + row + d + ".a b\r\n");
        },
        1, "Zeile 3: nichts getan, ein versteckter Name, so schreibt Tarvolin keine Zeile" },
    { "through_a_link",
        [](const QByteArray &logs, const QByteArray &d) {
            return writeLog(
                logs + "Mit_Leerzeichen.log", logHeader() + row + d.chopped(2) + "link/a b\r\n");
        },
        1, "Zeile 3: nichts getan, der Pfad führt über eine Verknüpfung" },
    { "the_log_itself",
        [](const QByteArray &logs, const QByteArray &) {
            return writeLog(logs + "Mit_Leerzeichen.log",
                logHeader() + row + logs + "Mit_Leer zeichen.log\r\n");
        },
        1, "Zeile 3: nichts getan, das ist das Logbuch selbst" },
    { "cut_short_last_row",
        [](const QByteArray &logs, const QByteArray &d) {
            return writeLog(logs + "Mit_Leerzeichen.log", logHeader() + row + d + "a b");
        },
        1, "Zeile 3: nichts getan, keine Zeile von Tarvolin" },
    // A later run gives the cut row a bare line feed before its own rows.
    { "cut_short_row_with_a_later_run_behind",
        [](const QByteArray &logs, const QByteArray &d) {
            return writeLog(logs + "Mit_Leerzeichen.log",
                logHeader() + row + d + "a b\n" + row + d + "gibt es nicht\r\n");
        },
        1, "Zeile 3: nichts getan, keine Zeile von Tarvolin" },
    { "only_row_cannot_be_restored",
        [](const QByteArray &logs, const QByteArray &d) {
            return writeLog(logs + "Mit_Leerzeichen.log", logHeader() + row + d + "c d\r\n");
        },
        1, "nicht wiederhergestellt: 1\n" },
};

class HostileLog : public Terminal, public testing::WithParamInterface<HostileRow>
{
};

TEST_P(HostileLog, RestoresNothingAndSaysWhy)
{
    const QByteArray d = folder("d", { "ab" });
    ASSERT_EQ(::mkdir((d + "xy").constData(), 0755), 0);
    ASSERT_EQ(::symlink("d", (work.path() + "link").constData()), 0);
    const QByteArray logs = work.createFolder("logs");
    const QByteArray logPath = GetParam().make(logs, d);
    const auto before = snapshot(d);
    // The run's own time bound ends a restore that waits on the FIFO.
    const Ran ran = run({ "--wiederherstellen", logPath.constData() });
    EXPECT_EQ(ran.status, GetParam().status) << ran.out.toStdString() << ran.err.toStdString();
    EXPECT_TRUE((ran.out + ran.err).contains(GetParam().shows))
        << ran.out.toStdString() << ran.err.toStdString();
    EXPECT_EQ(snapshot(d), before);
}

INSTANTIATE_TEST_SUITE_P(Logs, HostileLog, testing::ValuesIn(hostileRows),
    [](const testing::TestParamInfo<HostileRow> &info) { return std::string(info.param.tag); });

// A log far larger than the memory the restore may take: read by parts, it is restored all the
// same. Slow by what it tests: a log of 2,000,000 rows written and read, about 3 s on two
// processors.
TEST_F(Terminal, HugeLogIsRestoredInBoundedMemory)
{
    if (TARVOLIN_SANITIZED) {
        GTEST_SKIP() << "AddressSanitizer reserves more than the limit for itself";
    }
    const QByteArray d = work.createFolder("d");
    constexpr int rows = 2'000'000;
    QFile file(QFile::decodeName(work.path() + "Mit_Leerzeichen.log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(logHeader());
    for (int k = 0; k < rows; ++k) {
        file.write(row + d + "weg " + QByteArray::number(k) + "\r\n");
    }
    file.close();
    ASSERT_GT(file.size(), 100'000'000);
    QProcess restore;
    // 32 MB for the program's data: the log is more than three times that.
    restore.setChildProcessModifier([] {
        const rlimit limit { 32'000'000, 32'000'000 };
        ::setrlimit(RLIMIT_DATA, &limit);
    });
    restore.start(program,
        { QStringLiteral("--wiederherstellen"), QStringLiteral("--probe"), file.fileName() });
    ASSERT_TRUE(restore.waitForFinished(120'000));
    EXPECT_EQ(restore.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(restore.exitCode(), 1);
    EXPECT_TRUE(restore.readAllStandardOutput().endsWith(
        "Wiederherzustellen: 0, übersprungen: 0, nicht wiederhergestellt: 2.000.000\n"));
}

// A signal in the middle of a long restore ends it after the row in hand: the older rows stay
// undone, it says so, and exits 1. The reader takes no output until the signal is sent, so the
// restore is sure to be in the middle then.
class RestoreEndedBySignal : public Terminal, public testing::WithParamInterface<int>
{
};

TEST_P(RestoreEndedBySignal, StopsSaysSoAndExitsOne)
{
    const QByteArray d = work.createFolder("d");
    QByteArray content = logHeader();
    constexpr int rows = 200'000;
    for (int k = 0; k < rows; ++k) {
        content += row + d + "weg " + QByteArray::number(k) + "\r\n";
    }
    const QByteArray logPath = writeLog(work.path() + "Mit_Leerzeichen.log", content);
    QProcess restore;
    restore.start(program, { QStringLiteral("--wiederherstellen"), QFile::decodeName(logPath) });
    ASSERT_TRUE(restore.waitForStarted());
    ASSERT_TRUE(restore.waitForReadyRead(20'000));
    ::kill(pid_t(restore.processId()), GetParam());
    ASSERT_TRUE(restore.waitForFinished(20'000));
    EXPECT_EQ(restore.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(restore.exitCode(), 1);
    const QByteArray out = restore.readAllStandardOutput();
    EXPECT_TRUE(out.contains("Abgebrochen, die älteren Zeilen sind nicht bearbeitet.\n"));
    EXPECT_LT(out.count("\nZeile "), rows);
}

INSTANTIATE_TEST_SUITE_P(Signals, RestoreEndedBySignal, testing::Values(SIGTERM, SIGHUP, SIGINT),
    [](const testing::TestParamInfo<int> &info) {
        return std::string(info.param == SIGTERM ? "SIGTERM"
                : info.param == SIGHUP           ? "SIGHUP"
                                                 : "SIGINT");
    });

// Ctrl-C, SIGTERM or SIGHUP in the middle of a page end the link check within that page: the
// check is held by its seam after the second piece of a page nested 200,000 deep (some 400
// pieces), the signal is sent then, and not one piece more is parsed.
class LinksEndedBySignal : public Terminal, public testing::WithParamInterface<int>
{
};

TEST_P(LinksEndedBySignal, InTheMiddleOfAPage)
{
    const QByteArray site = folder("w", { "a.png" });
    test::createFileIn(site, "index.html",
        "<html><body>" + QByteArray("<div>").repeated(200'000) + "<img src=\"a.png\">");
    QProcess check;
    check.start(
        QStringLiteral(TARVOLIN_CHECKLINKS), { QFile::decodeName(site), QStringLiteral("2") });
    ASSERT_TRUE(check.waitForStarted());
    check.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("im Parsen\n")) {
        ASSERT_TRUE(check.waitForReadyRead(20'000)) << err.toStdString();
        err += check.readAllStandardError();
    }
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pid_t(check.processId()), GetParam());
    ASSERT_TRUE(check.waitForFinished(20'000));
    const qint64 endedMs = sinceSignal.elapsed();
    EXPECT_EQ(check.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(check.exitCode(), 1);
    EXPECT_EQ(
        check.readAllStandardOutput(), "Abgebrochen, die Verweise sind nicht alle geprüft.\n");
    err += check.readAllStandardError();
    EXPECT_TRUE(err.endsWith("danach geparst: 0\n")) << err.toStdString();
    std::cout << "ended " << endedMs << " ms after the signal\n";
}

INSTANTIATE_TEST_SUITE_P(Signals, LinksEndedBySignal, testing::Values(SIGTERM, SIGHUP, SIGINT),
    [](const testing::TestParamInfo<int> &info) {
        return std::string(info.param == SIGTERM ? "SIGTERM"
                : info.param == SIGHUP           ? "SIGHUP"
                                                 : "SIGINT");
    });

// An ordinary user made for one test, with a name unique to the process, removed again when the
// test ends, whatever its outcome.
class TestUser
{
public:
    explicit TestUser(const char *role)
        : m_name(QStringLiteral("tarvolin-%1-%2").arg(QLatin1String(role)).arg(::getpid()))
    {
        QProcess::execute(QStringLiteral("useradd"),
            { QStringLiteral("--no-create-home"), QStringLiteral("--user-group"),
                QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), m_name });
        if (const passwd *entry = ::getpwnam(m_name.toUtf8().constData())) {
            m_uid = entry->pw_uid;
            m_gid = entry->pw_gid;
        }
    }
    ~TestUser()
    {
        if (m_uid != uid_t(-1)) {
            QProcess::execute(QStringLiteral("userdel"), { m_name });
        }
    }
    TestUser(const TestUser &) = delete;
    TestUser &operator=(const TestUser &) = delete;

    bool made() const { return m_uid != uid_t(-1); }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }
    // The program as this user starts it, in folder; stateHome: the user's XDG_STATE_HOME, else
    // none.
    Ran run(const QString &program, const QStringList &arguments, const QByteArray &folder,
        const QByteArray &stateHome = {}) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_STATE_HOME"));
        if (!stateHome.isEmpty()) {
            environment.insert(QStringLiteral("XDG_STATE_HOME"), QFile::decodeName(stateHome));
        }
        environment.insert(QStringLiteral("HOME"), QFile::decodeName(folder));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("keine-anzeige"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QFile::decodeName(folder));
        process.start(QStringLiteral("setpriv"),
            QStringList { QStringLiteral("--reuid=%1").arg(m_uid),
                QStringLiteral("--regid=%1").arg(m_gid), QStringLiteral("--clear-groups"), program }
                + arguments);
        EXPECT_TRUE(process.waitForFinished(60'000));
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError() };
    }

private:
    QString m_name;
    uid_t m_uid = uid_t(-1);
    gid_t m_gid = gid_t(-1);
};

// Two ordinary users share the program's folder, which both may write (a sticky folder, as /tmp
// is). B puts a log there before A's run: A's rows never go into B's file, A's restore never acts
// on B's rows, and a log that A's run makes there only A may read.
TEST(SharedProgramFolder, AnotherUsersLogGetsNoRowsAndIsNotRestored)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making users needs root";
    }
    const TestUser a("a");
    const TestUser b("b");
    ASSERT_TRUE(a.made() && b.made());
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/tarvolin-shared-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    const QByteArray folder = QFile::encodeName(shared.path()) + '/';
    ASSERT_EQ(::chmod(folder.constData(), 01777), 0);
    const QString program = shared.path() + QStringLiteral("/tarvolin");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_EXECUTABLE), program));
    const QByteArray data = folder + "daten/";
    ASSERT_EQ(::mkdir(data.constData(), 0755), 0);
    test::createFileIn(data, "a b", "a b");
    ASSERT_EQ(::chown(data.constData(), a.uid(), a.gid()), 0);
    ASSERT_EQ(::chown((data + "a b").constData(), a.uid(), a.gid()), 0);
    const QByteArray logPath = folder + "Mit_Leerzeichen.log";
    // B's log, with a row of B's making that names A's file.
    const QByteArray bsLog = logHeader() + row + data + "a b\r\n";
    writeLog(logPath, bsLog);
    ASSERT_EQ(::chown(logPath.constData(), b.uid(), b.gid()), 0);
    ASSERT_EQ(::rename((data + "a b").constData(), (data + "ab").constData()), 0);

    const Ran restore = a.run(program, { QStringLiteral("--wiederherstellen") }, data);
    EXPECT_EQ(restore.status, 2) << restore.out.toStdString() << restore.err.toStdString();
    EXPECT_TRUE(restore.err.contains("gehört nicht Ihnen")) << restore.err.toStdString();
    EXPECT_EQ(test::entriesOf(data), Names({ "ab" }));

    ASSERT_EQ(::rename((data + "ab").constData(), (data + "c d").constData()), 0);
    const Ran blanks = a.run(program,
        { QStringLiteral("--leerzeichen-weg"), QStringLiteral("--ja"), QFile::decodeName(data) },
        data);
    EXPECT_EQ(blanks.status, 1) << blanks.out.toStdString() << blanks.err.toStdString();
    EXPECT_TRUE((blanks.out + blanks.err).contains("Fehler beim Erstellen des Logbuches"))
        << blanks.out.toStdString() << blanks.err.toStdString();
    EXPECT_EQ(test::contentOf(logPath), bsLog) << "A's row went into B's file";

    ASSERT_EQ(::unlink(logPath.constData()), 0);
    ASSERT_EQ(::rename((data + "cd").constData(), (data + "e f").constData()), 0);
    const Ran made = a.run(program,
        { QStringLiteral("--leerzeichen-weg"), QStringLiteral("--ja"), QFile::decodeName(data) },
        data);
    EXPECT_EQ(made.status, 0) << made.out.toStdString() << made.err.toStdString();
    struct stat st;
    ASSERT_EQ(::stat(logPath.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, a.uid());
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(test::contentOf(logPath).endsWith(data + "e f\r\n"));
}

// A state folder that user A's runs are pointed at (XDG_STATE_HOME), which B owns and everyone may
// write, as a shared folder of a group's site may be; and one of A's own that others may write.
// B could swap or reorder what A's runs keep there: A's runs, probes, lists and undos do nothing,
// say why, and end with status 2, and nothing is made in the state folder. A's own state folder,
// which nobody else may write, serves.
TEST(SharedStateFolder, IsRefusedAndNothingIsDone)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making users needs root";
    }
    const TestUser a("a");
    const TestUser b("b");
    ASSERT_TRUE(a.made() && b.made());
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/tarvolin-state-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    const QByteArray folder = QFile::encodeName(shared.path()) + '/';
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    const QString program = shared.path() + QStringLiteral("/tarvolin");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_EXECUTABLE), program));
    const QByteArray data = folder + "daten/";
    ASSERT_EQ(::mkdir(data.constData(), 0755), 0);
    test::createFileIn(data, "Bild.JPG", "bild");
    ASSERT_EQ(::chown(data.constData(), a.uid(), a.gid()), 0);
    ASSERT_EQ(::chown((data + "Bild.JPG").constData(), a.uid(), a.gid()), 0);
    const QByteArray bs = folder + "bs-state/";
    const QByteArray open = folder + "offen-state/";
    const QByteArray own = folder + "eigen-state/";
    for (const auto &[state, owner, mode] : { std::tuple { bs, b.uid(), 0777 },
             std::tuple { open, a.uid(), 0777 }, std::tuple { own, a.uid(), 0700 } }) {
        ASSERT_EQ(::mkdir(state.constData(), 0700), 0);
        ASSERT_EQ(::chown(state.constData(), owner, owner == a.uid() ? a.gid() : b.gid()), 0);
        ASSERT_EQ(::chmod(state.constData(), mode_t(mode)), 0);
    }
    const std::vector<QStringList> calls = { { QStringLiteral("--klein"), QFile::decodeName(data) },
        { QStringLiteral("--klein"), QStringLiteral("--probe"), QFile::decodeName(data) },
        { QStringLiteral("--klein"), QStringLiteral("--unterordner"), QFile::decodeName(data) },
        { QStringLiteral("--läufe") }, { QStringLiteral("--rückgängig") } };
    for (const QByteArray &state : { bs, open }) {
        for (const QStringList &arguments : calls) {
            SCOPED_TRACE((state + ' ' + arguments.join(u' ').toUtf8()).toStdString());
            const Ran ran = a.run(program, arguments, data, state);
            EXPECT_EQ(ran.status, 2) << ran.out.toStdString() << ran.err.toStdString();
            EXPECT_TRUE(ran.err.contains("gehört nicht Ihnen oder darf auch von anderen geändert "
                                         "werden. Tarvolin hat nichts getan."))
                << ran.err.toStdString();
            EXPECT_EQ(test::entriesOf(data), Names({ "Bild.JPG" }));
            EXPECT_EQ(test::entriesOf(state), Names());
        }
    }
    const Ran served = a.run(program, calls.front(), data, own);
    EXPECT_EQ(served.status, 0) << served.out.toStdString() << served.err.toStdString();
    EXPECT_EQ(test::entriesOf(data), Names({ "bild.jpg" }));
    EXPECT_EQ(test::entriesOf(own), Names({ "tarvolin" }));
}

// What stands at the record's place, where the record of unfinished steps should be.
enum class Obstacle { Fifo, Folder, OtherUsersFile };

struct RecordRow
{
    const char *tag;
    Obstacle obstacle;
    QByteArray reason;
};

class UnwritableRecord : public Terminal, public testing::WithParamInterface<RecordRow>
{
};

// Where the record of unfinished steps cannot be written, a rename that needs it (every one on
// exFAT through FUSE, which neither refuses a taken name nor makes hard links) is not made: the
// file is refused with the reason, the notice says so, the exit status is 1, and nothing is left
// half renamed. A rename that needs no record (on ext4) goes on, and what stands at the record's
// place stays as it is.
TEST_P(UnwritableRecord, RefusesTheStepsThatNeedIt)
{
    const RecordRow &row = GetParam();
    if (row.obstacle == Obstacle::OtherUsersFile && ::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    const test::TempDir state;
    const QByteArray programState = state.path() + "tarvolin/";
    ASSERT_EQ(::mkdir(programState.constData(), 0700), 0);
    const QByteArray record = programState + "Unfertige_Umbenennungen.txt";
    switch (row.obstacle) {
    case Obstacle::Fifo:
        ASSERT_EQ(::mkfifo(record.constData(), 0600), 0);
        break;
    case Obstacle::Folder:
        ASSERT_EQ(::mkdir(record.constData(), 0700), 0);
        break;
    case Obstacle::OtherUsersFile:
        test::createFileIn(programState, "Unfertige_Umbenennungen.txt", "fremd");
        ASSERT_EQ(::chown(record.constData(), 4242, 4242), 0);
        break;
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QFile::decodeName(state.path()));
    const QByteArray onDisk = folder("d", { "A.TXT" });
    const Ran plain = run({ "--klein", onDisk.constData() }, {}, QStringLiteral("keine-anzeige"),
        QString(), environment);
    EXPECT_EQ(plain.status, 0) << plain.out.toStdString() << plain.err.toStdString();
    EXPECT_EQ(test::entriesOf(onDisk), Names({ "a.txt" }));

    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    exfat.createFile("B.TXT", "b");
    exfat.createFile("C D.txt", "cd");
    const QByteArray stick = exfat.path();
    const Ran refused = run({ "--klein", stick.constData() }, {}, QStringLiteral("keine-anzeige"),
        QString(), environment);
    EXPECT_EQ(refused.status, 1) << refused.out.toStdString() << refused.err.toStdString();
    const QByteArray why
        = "nicht umbenannt: Die Liste unfertiger Umbenennungen lässt sich nicht schreiben: "
        + row.reason;
    EXPECT_TRUE(refused.out.contains("B.TXT: " + why + '\n')) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("C D.txt: " + why + '\n')) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("Hinweis: Es wurden nicht alle Dateien bearbeitet\n"
                                     "Die Liste unfertiger Umbenennungen lässt sich nicht "
                                     "schreiben: "
        + row.reason + "\nWas sie braucht, wurde nicht umbenannt.\n"))
        << refused.out.toStdString();
    EXPECT_EQ(exfat.entries(), Names({ "B.TXT", "C D.txt" }));
    struct stat st;
    ASSERT_EQ(::lstat(record.constData(), &st), 0);
    switch (row.obstacle) {
    case Obstacle::Fifo:
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        break;
    case Obstacle::Folder:
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        break;
    case Obstacle::OtherUsersFile:
        EXPECT_EQ(test::contentOf(record), "fremd");
        EXPECT_EQ(st.st_uid, 4242u);
        break;
    }
}

const RecordRow recordRows[] = {
    { "fifo", Obstacle::Fifo, "Das ist keine gewöhnliche Datei." },
    { "folder", Obstacle::Folder, "Das ist ein Ordner, keine Datei." },
    { "other_users_file", Obstacle::OtherUsersFile, "Keine Berechtigung." },
};

INSTANTIATE_TEST_SUITE_P(Obstacles, UnwritableRecord, testing::ValuesIn(recordRows),
    [](const testing::TestParamInfo<RecordRow> &info) { return std::string(info.param.tag); });

// A tmpfs mounted on a folder for as long as it lives, unmounted when it goes, also where the test
// fails.
class TmpfsOn
{
public:
    TmpfsOn(const QByteArray &folder, const char *options)
        : m_folder(folder)
        , m_mounted(::mount("tarvolin-test", folder.constData(), "tmpfs", 0, options) == 0)
        , m_error(m_mounted ? 0 : errno)
    { }
    ~TmpfsOn()
    {
        if (m_mounted) {
            ::umount2(m_folder.constData(), MNT_DETACH);
        }
    }
    TmpfsOn(const TmpfsOn &) = delete;
    TmpfsOn &operator=(const TmpfsOn &) = delete;

    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }
    bool remount(const char *options) const
    {
        return ::mount("tarvolin-test", m_folder.constData(), "tmpfs", MS_REMOUNT, options) == 0;
    }

private:
    QByteArray m_folder;
    bool m_mounted;
    int m_error;
};

// A site on a store too full for a page's new content beside the old one: the page stays as it
// was and is reported with the reason, the run ends with status 1, its renames are made, and the
// undo gives every name back.
TEST_F(Terminal, APageOnAFullStoreIsLeftAndTheRunUndone)
{
    const QByteArray site = work.createFolder("site");
    const TmpfsOn store(site, "size=64k");
    if (!store.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(store.error());
    }
    const QByteArray page = "<img src=\"Bild.JPG\">\n<!-- " + QByteArray(40'000, 'x') + " -->\n";
    test::createFileIn(site, "index.html", page);
    test::createFileIn(site, "Bild.JPG", "bild");
    QProcessEnvironment home;
    home.insert(QStringLiteral("HOME"), QFile::decodeName(work.path()));

    const Ran mended = run({ "--klein", "--verweise-anpassen", "site" }, {}, {}, {}, home);
    EXPECT_EQ(mended.status, 1) << mended.out.toStdString();
    EXPECT_TRUE(mended.out.contains("index.html: nicht angepasst, ")) << mended.out.toStdString();
    EXPECT_TRUE(mended.out.contains("Seiten nicht angepasst: 1")) << mended.out.toStdString();
    EXPECT_EQ(test::contentOf(site + "index.html"), page);
    EXPECT_EQ(test::entriesOf(site), Names({ "bild.jpg", "index.html" }));

    const Ran undone = run({ "--rückgängig" }, {}, {}, {}, home);
    EXPECT_EQ(undone.status, 0) << undone.out.toStdString();
    EXPECT_EQ(test::entriesOf(site), Names({ "Bild.JPG", "index.html" }));
    EXPECT_EQ(test::contentOf(site + "index.html"), page);
}

// The journals' folder on a store of 160 KiB, which fills in the middle of a run of 3,000 files:
// no file is renamed without its row. The run stops at the first row that does not fit, refuses
// that file with the reason, says that the others were not renamed, and ends with status 1; once
// the store has room again, the undo puts back every file that was renamed. On a store mounted
// read-only the first file is refused and nothing is renamed.
TEST_F(Terminal, JournalThatCannotBeWrittenRenamesNothingWithoutItsRow)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a store needs root";
    }
    const test::TempDir state;
    const QByteArray journals = state.path() + "tarvolin/Laeufe/";
    ASSERT_EQ(::mkdir((state.path() + "tarvolin").constData(), 0700), 0);
    ASSERT_EQ(::mkdir(journals.constData(), 0700), 0);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QFile::decodeName(state.path()));
    const auto inTerminal = [&](const Args &arguments) {
        return run(arguments, {}, QStringLiteral("keine-anzeige"), QString(), environment);
    };
    Names files;
    for (int k = 0; k < 3000; ++k) {
        files.push_back(
            "Eine Datei mit einem langen Namen Nummer " + QByteArray::number(k) + ".TXT");
    }
    const QByteArray d = folder("d", files);
    {
        const TmpfsOn full(journals, "size=160k,mode=0700");
        if (!full.mounted()) {
            GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(full.error());
        }
        const Ran ran = inTerminal({ "--klein", d.constData() });
        EXPECT_EQ(ran.status, 1) << ran.err.toStdString();
        const Names after = test::entriesOf(d);
        const qsizetype renamed = std::count_if(after.begin(), after.end(),
            [](const QByteArray &name) { return name.startsWith("eine"); });
        EXPECT_GT(renamed, 100);
        EXPECT_LT(renamed, 2999);
        EXPECT_EQ(ran.out.count("nicht umbenannt: Das Protokoll der Läufe lässt sich nicht "
                                "schreiben: Der Datenträger ist voll.\n"),
            1)
            << ran.out.right(2000).toStdString();
        EXPECT_TRUE(ran.out.contains("Ohne Protokoll ließe sich nichts rückgängig machen: die "
                                     "übrigen Dateien wurden nicht umbenannt.\n"))
            << ran.out.right(2000).toStdString();
        EXPECT_TRUE(ran.out.endsWith("bearbeitet: " + QByteArray::number(renamed) + " von 3000\n"))
            << ran.out.right(500).toStdString();

        ASSERT_TRUE(full.remount("size=4m"));
        const Ran undo = inTerminal({ "--rückgängig" });
        EXPECT_EQ(undo.status, 0) << undo.out.right(500).toStdString();
        // The count in German form: a dot between the thousands.
        const QByteArray last = undo.out.trimmed().split('\n').last();
        EXPECT_EQ(QByteArray(last).replace('.', ""),
            "Rückgängig gemacht: " + QByteArray::number(renamed)
                + ", übersprungen: 0, nicht rückgängig gemacht: 0")
            << undo.out.right(500).toStdString();
        Names sorted = files;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(test::entriesOf(d), sorted);
    }
    const TmpfsOn readOnly(journals, "ro,mode=0700");
    ASSERT_TRUE(readOnly.mounted());
    const Ran ran = inTerminal({ "--klein", d.constData() });
    EXPECT_EQ(ran.status, 1) << ran.err.toStdString();
    EXPECT_TRUE(ran.out.startsWith(files[0]
        + ": nicht umbenannt: Das Protokoll der Läufe lässt "
          "sich nicht schreiben: Der Datenträger ist "
          "schreibgeschützt.\n"))
        << ran.out.left(500).toStdString();
    EXPECT_TRUE(ran.out.endsWith("bearbeitet: 0 von 3000\n")) << ran.out.right(500).toStdString();
    Names sorted = files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(test::entriesOf(d), sorted);
}

// The undo leaves a file renamed since and a file that took a renamed file's name since, each
// with its reason, and counts both as skipped: they are not refusals, and the exit status is 0.
TEST_F(Terminal, UndoSkipsWhatChangedSinceAndEndsWithZero)
{
    const QByteArray d = folder("d", { "Bild.JPG", "Foto.PNG", "Text.DOC" });
    ASSERT_EQ(run({ "--klein", d.constData() }).status, 0);
    ASSERT_EQ(::rename((d + "foto.png").constData(), (d + "FOTO.png").constData()), 0);
    test::createFileIn(d, ".neu", "andere");
    ASSERT_EQ(::rename((d + ".neu").constData(), (d + "bild.jpg").constData()), 0);
    const Ran undo = run({ "--rückgängig" });
    EXPECT_EQ(undo.status, 0) << undo.out.toStdString() << undo.err.toStdString();
    EXPECT_TRUE(undo.out.contains(
        "übersprungen, den Namen hat seitdem eine andere Datei: " + d + "bild.jpg\n"))
        << undo.out.toStdString();
    EXPECT_TRUE(
        undo.out.contains("übersprungen, seitdem umbenannt in FOTO.png: " + d + "foto.png\n"))
        << undo.out.toStdString();
    EXPECT_TRUE(
        undo.out.endsWith("Rückgängig gemacht: 1, übersprungen: 2, nicht rückgängig gemacht: 0\n"))
        << undo.out.toStdString();
    EXPECT_EQ(snapshot(d),
        (std::map<QByteArray, QByteArray> {
            { "FOTO.png", "Foto.PNG" }, { "Text.DOC", "Text.DOC" }, { "bild.jpg", "andere" } }));
}

struct SwapRow
{
    const char *tag;
    QByteArray swapped; // the folder, below the data folder, that another user swaps for a link
};

class UndoThroughALink : public Terminal, public testing::WithParamInterface<SwapRow>
{
};

// After a run in site/Bilder/, the folder itself or one on the way to it is swapped for a link to
// the user's private folder, which holds files of the names the run gave: the undo renames
// nothing there, says why, and ends with status 1.
TEST_P(UndoThroughALink, RenamesNothingWhereTheLinkLeads)
{
    work.createFolder("site");
    const QByteArray bilder = folder("site/Bilder", { "Bild.JPG" });
    ASSERT_EQ(run({ "--klein", bilder.constData() }).status, 0);
    const test::TempDir privat;
    const QByteArray inside
        = GetParam().swapped == "site" ? privat.createFolder("Bilder") : privat.path();
    test::createFileIn(inside, "bild.jpg", "privat");
    const QByteArray swapped = work.path() + GetParam().swapped;
    ASSERT_EQ(::rename(swapped.constData(), (swapped + ".alt").constData()), 0);
    ASSERT_EQ(::symlink(privat.path().chopped(1).constData(), swapped.constData()), 0);
    const Ran undo = run({ "--rückgängig" });
    EXPECT_EQ(undo.status, 1) << undo.out.toStdString();
    EXPECT_TRUE(undo.out.contains("nichts getan, der Ordner führt nun über eine Verknüpfung"))
        << undo.out.toStdString();
    EXPECT_EQ(test::entriesOf(inside), Names({ "bild.jpg" }));
    EXPECT_EQ(test::contentOf(inside + "bild.jpg"), "privat");
}

INSTANTIATE_TEST_SUITE_P(Swaps, UndoThroughALink,
    testing::Values(SwapRow { "the_folder", "site/Bilder" }, SwapRow { "its_parent", "site" }),
    [](const testing::TestParamInfo<SwapRow> &info) { return std::string(info.param.tag); });

// Every entry below root by its bytes: a folder as its path with a separator and no content, a
// symbolic link as "-> " and its target, a file with its content.
std::map<QByteArray, QByteArray> treeOf(const QByteArray &root, const QByteArray &below = {})
{
    std::map<QByteArray, QByteArray> tree;
    for (const QByteArray &name : test::entriesOf(root + below)) {
        const QByteArray path = below + name;
        struct stat st;
        EXPECT_EQ(::lstat((root + path).constData(), &st), 0) << path.toStdString();
        if (S_ISLNK(st.st_mode)) {
            QByteArray target(4096, '\0');
            target.truncate(::readlink((root + path).constData(), target.data(), 4096));
            tree[path] = "-> " + target;
        } else if (S_ISDIR(st.st_mode)) {
            tree[path + '/'] = {};
            tree.merge(treeOf(root, path + '/'));
        } else {
            tree[path] = test::contentOf(root + path);
        }
    }
    return tree;
}

// Makes the entries below root: a folder where the path ends with the separator, else a file
// holding its own path.
void makeTree(const QByteArray &root, const Names &paths)
{
    for (const QByteArray &path : paths) {
        if (path.endsWith('/')) {
            ASSERT_EQ(::mkdir((root + path).constData(), 0755), 0) << path.toStdString();
        } else {
            test::createFileIn(root, path, path);
        }
    }
}

// A site three folders deep whose file and folder names change under every rule, with collisions
// of files and folders at several levels: of blanks on every store, of letter case where two
// spellings can stand side by side.
const Names siteTree = { "Index.HTML", "Meine Text Datei.txt", "Meine Textdatei.txt", "NeueBilder",
    "Neue Bilder/", "Neue Bilder/Foto 1.JPG", "Neue Bilder/Foto1.jpg", "Neue Bilder/Urlaub Sommer/",
    "Neue Bilder/Urlaub Sommer/Strand Bild.JPG", "Neue Bilder/Urlaub Sommer/StrandBild.JPG",
    "Neue Bilder/Urlaub Sommer/Tief Unten/", "Neue Bilder/Urlaub Sommer/Tief Unten/A B.txt",
    "Texte/", "Texte/Brief.TXT" };
// Beside it, on a store that tells letter case apart, collisions of letter case, and names that
// are not UTF-8.
const Names caseTree = { "index.html", "TEXTE/", "TEXTE/x",
    "Neue Bilder/Urlaub Sommer/strand bild.jpg", "Neue Bilder/Urlaub Sommer/Tief Unten/a b.txt",
    "Caf\xe9 Neu/", "Caf\xe9 Neu/B\xe4R X.TXT" };

// The lines of the folders, their files and counts, which a probe and the run share.
QByteArrayList treeLines(const QByteArray &out)
{
    QByteArrayList lines;
    for (QByteArray text : out.split('\n')) {
        text.replace("Probe, nichts wurde geändert. ", "").replace("zu bearbeiten:", "bearbeitet:");
        if (text.startsWith("Ordner ") || text.contains(" -> ")
            || text.contains(": nicht umbenannt: ") || text.startsWith("bearbeitet:")
            || text.startsWith("Insgesamt ")) {
            lines << text;
        }
    }
    return lines;
}

struct TreeRow
{
    const char *tag;
    const char *mode;
    bool onExfat;
    int status;
};

class TreeForecast : public Terminal, public testing::WithParamInterface<TreeRow>
{
};

// The probe of a whole tree tells line by line, folder by folder, what the run then does, and
// changes nothing.
TEST_P(TreeForecast, EqualsTheRun)
{
    const TreeRow &r = GetParam();
    std::optional<test::ExfatMount> exfat;
    if (r.onExfat) {
        TARVOLIN_REQUIRE_EXFAT();
        exfat.emplace();
        ASSERT_TRUE(exfat->mounted());
    }
    const QByteArray root = exfat ? exfat->path() : work.createFolder("site");
    makeTree(root, siteTree);
    if (!exfat) {
        makeTree(root, caseTree);
    }
    const auto before = treeOf(root);
    const Ran foretold
        = run({ r.mode, "--unterordner", "--ordnernamen", "--probe", root.constData() });
    EXPECT_EQ(treeOf(root), before);
    const Ran ran = run({ r.mode, "--unterordner", "--ordnernamen", "--ja", root.constData() });
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(foretold.status, ran.status);
    EXPECT_EQ(ran.status, r.status);
    EXPECT_EQ(treeLines(foretold.out), treeLines(ran.out)) << ran.out.toStdString();
    EXPECT_EQ(ran.out.count("Ordner "), exfat ? 5 : 7) << ran.out.toStdString();
}

const TreeRow treeRows[] = {
    { "klein", "--klein", false, 1 },
    { "gross", "--gross", false, 1 },
    { "leerzeichen_weg", "--leerzeichen-weg", false, 1 },
    // On a store that ignores letter case, names that differ only in it cannot stand side by side.
    { "klein_exfat", "--klein", true, 0 },
    { "gross_exfat", "--gross", true, 0 },
    { "leerzeichen_weg_exfat", "--leerzeichen-weg", true, 1 },
};

INSTANTIATE_TEST_SUITE_P(Stores, TreeForecast, testing::ValuesIn(treeRows),
    [](const testing::TestParamInfo<TreeRow> &info) { return std::string(info.param.tag); });

// Lower case over the tree where letter case counts: each folder's run on its own, the innermost
// first, each folder renamed after everything inside it, and no name taken twice.
TEST_F(Terminal, TreeInLowerCaseRenamesFoldersAfterWhatTheyHold)
{
    const QByteArray root = work.createFolder("site");
    makeTree(root, siteTree);
    makeTree(root, caseTree);
    const Ran ran = run({ "--klein", "--unterordner", "--ordnernamen", "site" });
    EXPECT_EQ(ran.status, 1);
    const QByteArray taken = ": nicht umbenannt: Es existiert schon eine gleichnamige Datei.\n";
    const QByteArray notice = "Hinweis: Es wurden nicht alle Dateien bearbeitet\n"
                              "Es existiert schon eine gleichnamige Datei.\n";
    const QByteArray deep = root + "Neue Bilder/Urlaub Sommer/";
    EXPECT_EQ(ran.out.toStdString(),
        ("Ordner " + root + "Caf\xe9 Neu/:\n" + "B\xe4R X.TXT -> b\xe4r x.txt\n"
            + "bearbeitet: 1 von 1\n" + "Ordner " + deep + "Tief Unten/:\n" + "A B.txt" + taken
            + notice + "bearbeitet: 1 von 2\n" + "Ordner " + deep + ":\n" + "Strand Bild.JPG"
            + taken + "StrandBild.JPG -> strandbild.jpg\n" + "Tief Unten -> tief unten\n" + notice
            + "bearbeitet: 3 von 4\n" + "Ordner " + root + "Neue Bilder/:\n"
            + "Foto 1.JPG -> foto 1.jpg\n" + "Foto1.jpg -> foto1.jpg\n"
            + "Urlaub Sommer -> urlaub sommer\n" + "bearbeitet: 3 von 3\n" + "Ordner " + root
            + "TEXTE/:\n" + "bearbeitet: 1 von 1\n" + "Ordner " + root + "Texte/:\n"
            + "Brief.TXT -> brief.txt\n" + "bearbeitet: 1 von 1\n" + "Ordner " + root + ":\n"
            + "Index.HTML" + taken + "Meine Text Datei.txt -> meine text datei.txt\n"
            + "Meine Textdatei.txt -> meine textdatei.txt\n" + "NeueBilder -> neuebilder\n"
            + "Caf\xe9 Neu -> caf\xe9 neu\n" + "Neue Bilder -> neue bilder\n" + "TEXTE -> texte\n"
            + "Texte" + taken + notice + "bearbeitet: 7 von 9\n"
            + "Insgesamt bearbeitet: 17 von 21 in 7 Ordnern\n")
            .toStdString());
    const std::map<QByteArray, QByteArray> expected = {
        { "Index.HTML", "Index.HTML" },
        { "Texte/", "" },
        { "Texte/brief.txt", "Texte/Brief.TXT" },
        { "caf\xe9 neu/", "" },
        { "caf\xe9 neu/b\xe4r x.txt", "Caf\xe9 Neu/B\xe4R X.TXT" },
        { "index.html", "index.html" },
        { "meine text datei.txt", "Meine Text Datei.txt" },
        { "meine textdatei.txt", "Meine Textdatei.txt" },
        { "neue bilder/", "" },
        { "neue bilder/foto 1.jpg", "Neue Bilder/Foto 1.JPG" },
        { "neue bilder/foto1.jpg", "Neue Bilder/Foto1.jpg" },
        { "neue bilder/urlaub sommer/", "" },
        { "neue bilder/urlaub sommer/Strand Bild.JPG",
            "Neue Bilder/Urlaub Sommer/Strand Bild.JPG" },
        { "neue bilder/urlaub sommer/strand bild.jpg",
            "Neue Bilder/Urlaub Sommer/strand bild.jpg" },
        { "neue bilder/urlaub sommer/strandbild.jpg", "Neue Bilder/Urlaub Sommer/StrandBild.JPG" },
        { "neue bilder/urlaub sommer/tief unten/", "" },
        { "neue bilder/urlaub sommer/tief unten/A B.txt",
            "Neue Bilder/Urlaub Sommer/Tief Unten/A B.txt" },
        { "neue bilder/urlaub sommer/tief unten/a b.txt",
            "Neue Bilder/Urlaub Sommer/Tief Unten/a b.txt" },
        { "neuebilder", "NeueBilder" },
        { "texte/", "" },
        { "texte/x", "TEXTE/x" },
    };
    EXPECT_EQ(treeOf(root), expected);
}

// Blank removal over the tree on a stick: asked once, the log gets a row for every file and
// folder freed of blanks, with the path it had then, in the order of the run.
TEST_F(Terminal, TreeWithoutBlanksOnExfatLogsFilesAndFoldersInTheOrderOfTheRun)
{
    TARVOLIN_REQUIRE_EXFAT();
    const test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    const QByteArray root = exfat.path();
    makeTree(root, siteTree);
    const Ran ran
        = run({ "--leerzeichen-weg", "--unterordner", "--ordnernamen", "--ja", root.constData() });
    EXPECT_EQ(ran.status, 1);
    EXPECT_TRUE(ran.out.endsWith("Insgesamt bearbeitet: 4 von 14 in 5 Ordnern\n"))
        << ran.out.toStdString();
    const std::map<QByteArray, QByteArray> expected = {
        { "Index.HTML", "Index.HTML" },
        { "Meine Textdatei.txt", "Meine Textdatei.txt" },
        { "MeineTextDatei.txt", "Meine Text Datei.txt" },
        { "Neue Bilder/", "" },
        { "Neue Bilder/Foto 1.JPG", "Neue Bilder/Foto 1.JPG" },
        { "Neue Bilder/Foto1.jpg", "Neue Bilder/Foto1.jpg" },
        { "Neue Bilder/UrlaubSommer/", "" },
        { "Neue Bilder/UrlaubSommer/Strand Bild.JPG", "Neue Bilder/Urlaub Sommer/Strand Bild.JPG" },
        { "Neue Bilder/UrlaubSommer/StrandBild.JPG", "Neue Bilder/Urlaub Sommer/StrandBild.JPG" },
        { "Neue Bilder/UrlaubSommer/TiefUnten/", "" },
        { "Neue Bilder/UrlaubSommer/TiefUnten/AB.txt",
            "Neue Bilder/Urlaub Sommer/Tief Unten/A B.txt" },
        { "NeueBilder", "NeueBilder" },
        { "Texte/", "" },
        { "Texte/Brief.TXT", "Texte/Brief.TXT" },
    };
    EXPECT_EQ(treeOf(root), expected);
    QByteArrayList rows;
    for (const QByteArray &line : log().split('\n').mid(2)) {
        if (!line.isEmpty()) {
            rows << line.mid(28).chopped(1);
        }
    }
    EXPECT_EQ(rows,
        QByteArrayList({ root + "Neue Bilder/Urlaub Sommer/Tief Unten/A B.txt",
            root + "Neue Bilder/Urlaub Sommer/Tief Unten", root + "Neue Bilder/Urlaub Sommer",
            root + "Meine Text Datei.txt" }));
    const Ran back = run({ "--wiederherstellen" });
    EXPECT_EQ(back.status, 0) << back.out.toStdString();
    std::map<QByteArray, QByteArray> restored;
    for (const QByteArray &path : siteTree) {
        restored[path] = path.endsWith('/') ? QByteArray() : path;
    }
    EXPECT_EQ(treeOf(root), restored);
}

// Hidden folders, a symbolic link to a folder and another file system inside the tree are left
// alone, their names and what they hold.
TEST_F(Terminal, TreeLeavesHiddenFoldersLinksAndOtherFileSystemsAlone)
{
    const QByteArray root = work.createFolder("site");
    makeTree(root, { "Bilder/", "Bilder/A.JPG", ".Versteckt/", ".Versteckt/B.JPG", "Fremd/" });
    ASSERT_EQ(::symlink("Bilder", (root + "Verweis").constData()), 0);
    const QByteArray other = root + "Fremd/";
    const bool mounted = ::mount("tarvolin-test", other.constData(), "tmpfs", 0, "size=1m") == 0;
    const int mountError = errno;
    const auto unmount = qScopeGuard([&] {
        if (mounted) {
            ::umount2(other.constData(), MNT_DETACH);
        }
    });
    if (mounted) {
        test::createFileIn(other, "C.JPG", "c");
    }
    const Ran ran = run({ "--klein", "--unterordner", "--ordnernamen", "site" });
    EXPECT_EQ(ran.status, 0) << ran.out.toStdString();
    std::map<QByteArray, QByteArray> expected = {
        { ".Versteckt/", "" },
        { ".Versteckt/B.JPG", ".Versteckt/B.JPG" },
        { "Fremd/", "" },
        { "Verweis", "-> Bilder" },
        { "bilder/", "" },
        { "bilder/a.jpg", "Bilder/A.JPG" },
    };
    if (mounted) {
        expected["Fremd/C.JPG"] = "c";
    }
    EXPECT_EQ(treeOf(root), expected);
    EXPECT_EQ(ran.out.count("Ordner "), 2) << ran.out.toStdString();
    if (!mounted) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(mountError);
    }
}

// On a terminal the blank rule asks once for the whole tree; declined, nothing is renamed.
TEST_F(Terminal, TreeAsksOnceOnATerminal)
{
    const QByteArray root = work.createFolder("site");
    makeTree(root,
        { "a b", "Neue Bilder/", "Neue Bilder/c d", "Neue Bilder/Tief/", "Neue Bilder/Tief/e f" });
    const QByteArray command
        = QFile::encodeName(program) + " --leerzeichen-weg --unterordner --ordnernamen site";
    const Ran declined = runScript(command, "n\n");
    EXPECT_EQ(declined.status, 1);
    EXPECT_EQ(declined.out.count("[j/n]"), 1) << declined.out.toStdString();
    EXPECT_EQ(treeOf(root),
        (std::map<QByteArray, QByteArray> { { "a b", "a b" }, { "Neue Bilder/", "" },
            { "Neue Bilder/c d", "Neue Bilder/c d" }, { "Neue Bilder/Tief/", "" },
            { "Neue Bilder/Tief/e f", "Neue Bilder/Tief/e f" } }));

    const Ran agreed = runScript(command, "j\n");
    EXPECT_EQ(agreed.status, 0) << agreed.out.toStdString();
    EXPECT_EQ(agreed.out.count("[j/n]"), 1) << agreed.out.toStdString();
    EXPECT_EQ(treeOf(root),
        (std::map<QByteArray, QByteArray> { { "ab", "a b" }, { "NeueBilder/", "" },
            { "NeueBilder/cd", "Neue Bilder/c d" }, { "NeueBilder/Tief/", "" },
            { "NeueBilder/Tief/ef", "Neue Bilder/Tief/e f" } }));
}

// A run killed between the two steps of a change of letter case left a file and a folder under
// their hidden interrupted names, with the record's lines that a kill at that moment leaves. The
// tree's run gives them the names they were to become, and the file joins its folder's run; the
// user's own look-alikes beside them, in the tree's root and below it, are no run's and stay as
// they are. The probe says beforehand what the tidying does, and changes nothing.
TEST_F(Terminal, TreeFinishesOnlyTheNamesTheRecordNames)
{
    const QByteArray root = work.createFolder("site");
    makeTree(root,
        { ".tarvolin~Neu.TXT", ".tarvolin~bilder/", ".tarvolin~bilder/A.JPG", ".tarvolin~Eigen.TXT",
            "Unten/", "Unten/.tarvolin~Notiz.TXT", "Unten/B.TXT" });
    const QByteArray site = QByteArray(std::getenv("XDG_STATE_HOME")) + "/tarvolin/";
    ASSERT_TRUE(createFolders(site));
    QFile record(QFile::decodeName(site + recordFileName));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    const QByteArray real = QFileInfo(QFile::decodeName(root)).canonicalFilePath().toUtf8() + '/';
    record.write(RecordEntry { 'I', real, ".tarvolin~Neu.TXT", {} }.line()
        + RecordEntry { 'I', real, ".tarvolin~bilder", {} }.line());
    record.close();
    const auto before = treeOf(root);

    const Ran probe = run({ "--klein", "--unterordner", "--probe", "site" });
    EXPECT_EQ(probe.status, 0) << probe.out.toStdString() << probe.err.toStdString();
    EXPECT_EQ(treeOf(root), before);
    EXPECT_TRUE(probe.out.contains(".tarvolin~Neu.TXT: von einem abgebrochenen Lauf, wird zu "
                                   "Neu.TXT\n"))
        << probe.out.toStdString();
    EXPECT_TRUE(probe.out.contains("Neu.TXT -> neu.txt\n")) << probe.out.toStdString();
    EXPECT_FALSE(probe.out.contains("Eigen")) << probe.out.toStdString();
    EXPECT_FALSE(probe.out.contains("Notiz")) << probe.out.toStdString();

    const Ran ran = run({ "--klein", "--unterordner", "site" });
    EXPECT_EQ(ran.status, 0) << ran.out.toStdString() << ran.err.toStdString();
    EXPECT_TRUE(ran.out.contains("Neu.TXT -> neu.txt\n")) << ran.out.toStdString();
    EXPECT_EQ(treeLines(ran.out), treeLines(probe.out));
    EXPECT_EQ(treeOf(root),
        (std::map<QByteArray, QByteArray> {
            { ".tarvolin~Eigen.TXT", ".tarvolin~Eigen.TXT" },
            { "bilder/", "" },
            { "bilder/A.JPG", ".tarvolin~bilder/A.JPG" },
            { "neu.txt", ".tarvolin~Neu.TXT" },
            { "Unten/", "" },
            { "Unten/.tarvolin~Notiz.TXT", "Unten/.tarvolin~Notiz.TXT" },
            { "Unten/b.txt", "Unten/B.TXT" },
        }));
    EXPECT_EQ(test::contentOf(site + recordFileName), "");
}

// A tree whose paths are longer than the system takes in one call (60 folders of 100 letters,
// 6 KB): the probe tells what the run then does, line by line, every file is renamed, and the undo
// puts every name back. A folder named by such a path is refused as a path too long.
TEST_F(Terminal, TreeDeeperThanAPathCanNameIsRunAsItsProbeSays)
{
    const QByteArray root = work.createFolder("site");
    const QByteArray name(100, 'D');
    QByteArray below;
    {
        posix::Descriptor fd(::open(root.constData(), O_RDONLY | O_DIRECTORY));
        for (int k = 0; k < 60; ++k) {
            const posix::Descriptor file(::openat(fd.get(), "A.TXT", O_CREAT | O_WRONLY, 0644));
            ASSERT_TRUE(file.valid());
            ASSERT_EQ(::mkdirat(fd.get(), name.constData(), 0755), 0);
            fd = posix::Descriptor(::openat(fd.get(), name.constData(), O_RDONLY | O_DIRECTORY));
            ASSERT_TRUE(fd.valid());
            below += name + '/';
        }
    }
    ASSERT_GT(root.size() + below.size(), PATH_MAX);
    const Ran probe = run({ "--klein", "--unterordner", "--probe", "site" });
    EXPECT_EQ(probe.status, 0) << probe.err.left(500).toStdString();
    const Ran ran = run({ "--klein", "--unterordner", "site" });
    EXPECT_EQ(ran.status, 0) << ran.err.left(500).toStdString();
    // Lines of several kilobytes each: compared without printing them.
    EXPECT_TRUE(treeLines(ran.out) == treeLines(probe.out));
    EXPECT_TRUE(ran.out.endsWith("Insgesamt bearbeitet: 60 von 60 in 61 Ordnern\n"))
        << ran.out.right(300).toStdString();
    EXPECT_EQ(ran.out.count("A.TXT -> a.txt\n"), 60);

    const Ran undo = run({ "--rückgängig" });
    EXPECT_EQ(undo.status, 0) << undo.out.right(500).toStdString();
    EXPECT_TRUE(
        undo.out.endsWith("Rückgängig gemacht: 60, übersprungen: 0, nicht rückgängig gemacht: 0\n"))
        << undo.out.right(500).toStdString();
    EXPECT_EQ(ran.out.count("A.TXT -> a.txt\n"), 60);

    const Ran tooLong = run({ "--klein", ("site/" + below).constData() });
    EXPECT_EQ(tooLong.status, 2);
    EXPECT_TRUE(tooLong.err.endsWith(": Der Pfad ist zu lang.\n"))
        << tooLong.err.right(300).toStdString();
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
