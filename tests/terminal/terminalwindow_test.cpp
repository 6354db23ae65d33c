// The terminal modes in the test's own process: the command line as the system passes it, the
// question on a terminal, and the run in the terminal against the same run in the real window.

#include "mainwindow/frm2.h"
#include "platform/filesystem.h"
#include "platform/permissionguard.h"
#include "renaming/preview.h"
#include "renaming/renamelog.h"
#include "support/fatmount.h"
#include "support/fixedclock.h"
#include "support/modalanswerer.h"
#include "support/modetag.h"
#include "support/removetree.h"
#include "support/tempdir.h"
#include "support/widgettest.h"
#include "support/windowdriver.h"
#include "terminal/commandline.h"
#include "terminal/renametree.h"
#include "terminal/terminalmodes.h"
#include "terminal/terminalview.h"
#include "toolkit/filelistbox.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;
using Action = CommandLine::Action;

// Puts a program name in front, because the arguments are handed over the way main gets them, with
// the count including that first entry. The vector is taken by value, so a row's own list stays as
// it is. The array does not end in a null pointer, so only the count tells where it stops.
CommandLine parse(std::vector<const char *> arguments)
{
    arguments.insert(arguments.begin(), "tarvolin");
    return parseCommandLine(int(arguments.size()), arguments.data());
}

using CommandLineTest = test::WidgetTest;

TEST_F(CommandLineTest, TakesFolderAndLogAsTheBytesTheSystemPassed)
{
    // What one command line must come to. A Usage row expects the defaults even if the line named
    // more: "--verweise --leerzeichen-weg d" gives a mode and a folder, yet optklein and an empty
    // path are expected.
    struct Row
    {
        std::vector<const char *> arguments;
        Action action;
        RenameMode mode;
        QByteArray path;
    };
    // The bytes \xe9 and \xff are not valid UTF-8 where they stand, so a parser that decoded and
    // encoded the path again would change them and fail. "--" ends the options: after it "-d" and
    // even "--klein" are folders. One dash does as well as two, and "--gross" stands for "--groß".
    const Row rows[] = {
        { {}, Action::Window, RenameMode::optklein, {} },
        { { "caf\xe9" }, Action::Window, RenameMode::optklein, "caf\xe9" },
        { { "--gross", "caf\xe9 \xff" }, Action::Rename, RenameMode::optgroß, "caf\xe9 \xff" },
        { { "--groß", "d" }, Action::Rename, RenameMode::optgroß, "d" },
        { { "--leerzeichen-weg", "--ja", "--", "-d" }, Action::Rename, RenameMode::optspace, "-d" },
        { { "-klein", "d" }, Action::Rename, RenameMode::optklein, "d" },
        { { "--wiederherstellen" }, Action::Restore, RenameMode::optklein, {} },
        { { "--probe", "--wiederherstellen", "x\xe9.log" }, Action::Restore, RenameMode::optklein,
            "x\xe9.log" },
        { { "--klein", "--help" }, Action::Help, RenameMode::optklein, {} },
        { { "--", "--klein" }, Action::Window, RenameMode::optklein, "--klein" },
        { { "--ja" }, Action::Usage, RenameMode::optklein, {} },
        { { "--klein", "" }, Action::Usage, RenameMode::optklein, {} },
        { { "--verweise", "caf\xe9" }, Action::Links, RenameMode::optklein, "caf\xe9" },
        { { "--gross", "--probe", "--verweise", "d" }, Action::Links, RenameMode::optgroß, "d" },
        { { "--verweise", "--leerzeichen-weg", "d" }, Action::Usage, RenameMode::optklein, {} },
    };
    for (const Row &row : rows) {
        const CommandLine line = parse(row.arguments);
        // The last argument marks the failing row. The first row has no arguments, and back() on
        // an empty vector is undefined, hence the test before it.
        SCOPED_TRACE(row.arguments.empty() ? "" : row.arguments.back());
        EXPECT_EQ(line.action, row.action) << line.problem.toStdString();
        EXPECT_EQ(line.mode, row.mode);
        EXPECT_EQ(line.path, row.path);
    }
    EXPECT_TRUE(parse({ "--probe", "--wiederherstellen" }).probe);
    EXPECT_TRUE(parse({ "--leerzeichen-weg", "--ja", "d" }).yes);
    // The mode is optklein both when "--klein" is given and when no mode is, so modeGiven is the
    // only thing that tells these two lines apart.
    EXPECT_TRUE(parse({ "--verweise", "--klein", "--probe", "d" }).modeGiven);
    EXPECT_FALSE(parse({ "--verweise", "d" }).modeGiven);
    const CommandLine tree = parse({ "--leerzeichen-weg", "--unterordner", "--ordnernamen", "d" });
    EXPECT_EQ(tree.action, Action::Rename);
    EXPECT_TRUE(tree.subfolders);
    EXPECT_TRUE(tree.folderNames);
    // "--ordnernamen" does not bring "--unterordner" with it; each of the two flags is set by its
    // own option alone.
    EXPECT_FALSE(parse({ "--klein", "--ordnernamen", "d" }).subfolders);
    EXPECT_TRUE(parse({ "--klein", "--ordnernamen", "d" }).folderNames);
    EXPECT_FALSE(parse({ "--klein", "d" }).folderNames);
}

// A terminal in memory: what the program writes, and what the person types.
struct FakeTerminal
{
    // The order of the members matters: they are initialised as declared, and lines is built from
    // out, then console from lines, err and in. The buffers are opened later, in the constructor's
    // body.
    QBuffer out;
    QBuffer err;
    QBuffer in;
    LineOutput lines { out, true };
    Console console { lines, err, in, true };

    // What is typed has to be set before the buffer is opened, since QBuffer ignores setData on an
    // open device. With nothing typed, the first read already meets the end of input.
    explicit FakeTerminal(const QByteArray &typed = {})
    {
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        in.setData(typed);
        in.open(QIODevice::ReadOnly);
    }
};

// The whole question as one piece, ending in the space where the answer is typed. Counting it in
// the error output tells how often the person was asked, and a change in any part of the wording
// brings the count to 0.
const QByteArray frage
    = "Aktion Leerzeichen entfernen\nDiese Aktion kann mit „tarvolin "
      "--rückgängig“ rückgängig gemacht werden.\nEs werden ALLE Leerzeichen aus den Dateinamen "
      "entfernt.\nAktion durchführen? [j/n] ";

using TerminalQuestion = test::WidgetTest;

TEST_F(TerminalQuestion, AsksUntilItGetsAnAnswerAndTakesTheEndOfInputAsNo)
{
    struct Row
    {
        QByteArray typed;
        int status;
        Names after;
        int asked;
    };
    // The number of questions follows from the lines typed. In "vielleicht\n\nja\n" the first word
    // and the blank line are no answers, so "ja" comes at the third question. "weiß nicht" has no
    // line end: it is read as a line that is no answer, the second question meets the end of
    // input, and that counts as no.
    const Row rows[] = {
        { "j\n", exitDone, { "ab" }, 1 },
        { "JA\n", exitDone, { "ab" }, 1 },
        { "vielleicht\n\nja\n", exitDone, { "ab" }, 3 },
        { "n\n", exitRefused, { "a b" }, 1 },
        { "", exitRefused, { "a b" }, 1 },
        { "weiß nicht", exitRefused, { "a b" }, 2 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        const test::TempDir dir;
        // The program's folder is apart from the one being renamed, so that the log made there
        // does not turn up among the entries compared below.
        const test::TempDir programDir;
        dir.createFile("a b");
        FakeTerminal terminal(row.typed);
        CommandLine line;
        line.action = Action::Rename;
        line.mode = RenameMode::optspace;
        line.path = dir.path();
        const test::FixedClock clock;
        EXPECT_EQ(renameInTerminal(line, clock, programDir.path(), terminal.console), row.status);
        EXPECT_EQ(dir.entries(), row.after);
        EXPECT_EQ(terminal.err.data().count(frage), row.asked) << terminal.err.data().toStdString();
        if (row.status == exitRefused) {
            // An exact comparison, so it also shows that the question itself went to the error
            // output and left nothing in the normal one.
            EXPECT_EQ(terminal.out.data(), "Abgebrochen, keine Datei wurde umbenannt.\n");
        }
    }
}

// Standard input on which the answer comes only after a step of the test, made while the question
// waits for it.
class AnswerAfter final : public QIODevice
{
public:
    // Opened here already, because a QIODevice that is not open for reading gives nothing, and the
    // console takes it as it is.
    AnswerAfter(QByteArray answer, std::function<void()> meanwhile)
        : m_answer(std::move(answer))
        , m_meanwhile(std::move(meanwhile))
    {
        open(QIODevice::ReadOnly);
    }

    // Like a real terminal, the device has no position to go back to: what has been read is gone,
    // as readData takes it off the answer.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The step is taken out of the member before it is called, which leaves an empty function
        // behind. However often the reader comes back for more, the step runs once, ahead of the
        // first byte of the answer.
        if (m_meanwhile) {
            std::exchange(m_meanwhile, {})();
        }
        // Hands out no more than was asked for and keeps the rest for the next read. Once the
        // answer is used up, n is 0 and nothing is copied.
        const qint64 n = std::min(maxSize, qint64(m_answer.size()));
        std::memcpy(data, m_answer.constData(), size_t(n));
        m_answer.remove(0, n);
        return n;
    }
    // QIODevice requires this method; -1 reports that writing fails.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_answer;
    std::function<void()> m_meanwhile;
};

// Every write of the log that fails makes the end "refused", its header at the start as well as
// a row, although each rename succeeded; where neither fails, the run is done.
TEST_F(TerminalQuestion, ExitStatusTellsOfEveryWriteOfTheLogThatFailed)
{
    // Printed once for each failed write, so the count of this line tells how many writes failed,
    // which the exit status alone does not.
    const QByteArray logFailed = "tarvolin: Fehler beim Erstellen des Logbuches\n";
    struct Row
    {
        const char *tag;
        bool headerFails;
        bool rowsFail;
        int status;
    };
    // The two kinds of failure are tested apart, so that neither can hide that the other is left
    // out of the exit status.
    const Row rows[] = {
        { "none", false, false, exitDone },
        { "header", true, false, exitRefused },
        { "rows", false, true, exitRefused },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.tag);
        const test::TempDir dir;
        const test::TempDir programDir;
        dir.createFile("a b");
        dir.createFile("c d");
        // Something other than a file under the log's name keeps it from being written.
        const QByteArray logPath = programDir.path() + logFileName;
        // The folder has to be in place before the run starts, because the header is written
        // before the question is asked. A folder cannot be opened for writing as a file, so that
        // write fails.
        if (row.headerFails) {
            ASSERT_EQ(::mkdir(logPath.constData(), 0755), 0);
        }
        // Runs between the header and the first row: the header has been tried when the question
        // waits, and no file is renamed before the answer. The lambda holds references to row and
        // logPath, which outlive the run within this pass of the loop.
        AnswerAfter in("j\n", [&] {
            if (row.headerFails) {
                // Clears the way again, so that the rows can be written and the header stays the
                // only failure. That rmdir succeeds also shows that the run left the obstacle
                // alone.
                EXPECT_EQ(::rmdir(logPath.constData()), 0);
            } else {
                EXPECT_EQ(test::contentOf(logPath), logHeader());
            }
            if (row.rowsFail) {
                // Takes away the log that already has its header and puts a folder in its place,
                // so that each row written from now on fails.
                EXPECT_EQ(::unlink(logPath.constData()), 0);
                EXPECT_EQ(::mkdir(logPath.constData(), 0755), 0);
            }
        });
        FakeTerminal terminal;
        // The terminal's own console reads from its buffer, so a second one is built that shares
        // the outputs but takes its answer from in.
        Console console { terminal.lines, terminal.err, in, true };
        CommandLine line;
        line.action = Action::Rename;
        line.mode = RenameMode::optspace;
        line.path = dir.path();
        const test::FixedClock clock;
        EXPECT_EQ(renameInTerminal(line, clock, programDir.path(), console), row.status);
        EXPECT_EQ(dir.entries(), Names({ "ab", "cd" }));
        // A failed header is one message. Failed rows are one message each: "a b" and "c d" are
        // both renamed, which makes 2.
        EXPECT_EQ(terminal.err.data().count(logFailed),
            row.headerFails    ? 1
                : row.rowsFail ? 2
                               : 0)
            << terminal.err.data().toStdString();
        // The closing remark about names missing from the log belongs to lost rows; a lost header
        // alone does not bring it.
        EXPECT_EQ(terminal.out.data().contains("konnten nicht ins Logbuch geschrieben werden"),
            row.rowsFail)
            << terminal.out.data().toStdString();
    }
}

using TreeInTerminal = test::WidgetTest;

// A folder below that cannot be read is reported, counts as refused, and keeps no other folder
// from its run; its name still changes with its folder's run.
TEST_F(TreeInTerminal, AFolderThatCannotBeReadIsReportedAndTheOthersRun)
{
    const test::TempDir dir;
    const test::TempDir programDir;
    const QByteArray closed = dir.createFolder("Zu");
    test::createFileIn(closed, "Geheim.TXT");
    const QByteArray open = dir.createFolder("Offen");
    test::createFileIn(open, "Bild.JPG");
    ASSERT_EQ(::chmod(closed.constData(), 0), 0);
    // The rights are given back under the new name "zu", since the run renames the folder. The
    // guard is declared after dir and so runs before dir is destroyed, while the path still
    // exists.
    const auto reopen = qScopeGuard([&] { ::chmod((dir.path() + "zu").constData(), 0755); });
    FakeTerminal terminal;
    const QByteArray root = dir.path();
    const CommandLine line
        = parse({ "--klein", "--unterordner", "--ordnernamen", root.constData() });
    const test::FixedClock clock;
    {
        // Held only for the run itself; the block ends it before the results are looked at.
        const test::PermissionGuard guard;
        EXPECT_EQ(
            renameTreeInTerminal(line, clock, programDir.path(), terminal.console), exitRefused);
    }
    // The folders below come first and the root last, so "Offen" and "Zu" get their new names only
    // when their own runs are over. The sum is 1 of 1 from "Offen" and 2 of 2 from the root, which
    // makes 3 of 3. "Zu" counts as the third folder but adds no names.
    EXPECT_EQ(terminal.out.data().toStdString(),
        ("Ordner " + root + "Offen/:\nBild.JPG -> bild.jpg\nbearbeitet: 1 von 1\n" + "Ordner "
            + root + "Zu/:\n" + "Ordner " + root + ":\nOffen -> offen\nZu -> zu\n"
            + "bearbeitet: 2 von 2\n" + "Insgesamt bearbeitet: 3 von 3 in 3 Ordnern\n")
            .toStdString());
    EXPECT_EQ(terminal.err.data().toStdString(),
        ("tarvolin: Ordner nicht lesbar: " + root + "Zu/: Keine Berechtigung.\n").toStdString());
    EXPECT_EQ(dir.entries(), Names({ "offen", "zu" }));
}

// A co-user of a shared site swaps a folder of the tree for a link to the user's private folder
// while the run is busy below it, at the rename in its subfolder: the folder's own run still goes
// through the folder the walk read, now elsewhere under another name, and the private folder's
// files keep their names.
TEST_F(TreeInTerminal, AFolderSwappedForALinkWhileTheRunIsBelowItIsRunWhereItWent)
{
    const test::TempDir privat;
    privat.createFile("Bewerbung.PDF", "b");
    privat.createFile("Kontoauszug.PDF", "k");
    const test::TempDir dir;
    const test::TempDir programDir;
    const QByteArray shared = dir.createFolder("Gemeinsam");
    test::createFileIn(shared, "Seite.HTML", "s");
    test::createFileIn(dir.createFolder("Gemeinsam/Unten"), "Tief.TXT", "t");
    const QByteArray moved = dir.path() + "Beiseite/";
    bool swapped = false;
    // Called from within the run at each step of a rename. The row for "tief.txt" is the moment
    // when the walk is inside "Unten" and the run of "Gemeinsam" itself is still to come. The flag
    // keeps the swap to one time and lets the test check that it took place.
    setRenameMomentHook([&](RenameMoment moment, const QByteArray &name) {
        if (moment == RenameMoment::RowWritten && name == "tief.txt" && !swapped) {
            swapped = true;
            // The paths end in a slash, which is cut off here: with it, symlink could not create
            // the link under that name. The folder has to be moved away first, so that its name is
            // free for the link.
            EXPECT_EQ(::rename(shared.chopped(1).constData(), moved.chopped(1).constData()), 0);
            EXPECT_EQ(
                ::symlink(privat.path().chopped(1).constData(), shared.chopped(1).constData()), 0);
        }
    });
    // The hook refers to local variables of this test, so it has to be gone before they are, also
    // when the test ends early.
    const auto unhook = qScopeGuard([] { setRenameMomentHook({}); });
    FakeTerminal terminal;
    const QByteArray root = dir.path();
    const CommandLine line = parse({ "--klein", "--unterordner", root.constData() });
    const test::FixedClock clock;
    EXPECT_EQ(renameTreeInTerminal(line, clock, programDir.path(), terminal.console), exitDone);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(privat.entries(), Names({ "Bewerbung.PDF", "Kontoauszug.PDF" }));
    // "Unten" keeps its capital because "--ordnernamen" was not given; only the files in both
    // folders change.
    EXPECT_EQ(test::entriesOf(moved), Names({ "Unten", "seite.html" }));
    EXPECT_EQ(test::entriesOf(moved + "Unten/"), Names({ "tief.txt" }));
    // The output goes on naming the folder by the path the walk found it under, although the files
    // renamed are now in "Beiseite".
    EXPECT_TRUE(terminal.out.data().contains("Ordner " + shared + ":\nSeite.HTML -> seite.html\n"))
        << terminal.out.data().toStdString();
}

// What a run left: the folder's entries with their contents, the refused names, the log.
struct Outcome
{
    // Contents are kept beside the names, so a file that ended up under another file's name shows
    // as a difference.
    std::map<QByteArray, QByteArray> files;
    Names refused;
    QByteArray log;
};

// The rows of the log in folder, without its header; none where there is no log. The window makes
// the log at its start, the terminal only for blank removal.
QByteArray logRows(const QByteArray &folder)
{
    // A missing log and a log with nothing but its header both give an empty result. That is what
    // lets a run in the window be compared with one in the terminal for the modes that log no
    // names.
    const QByteArray path = folder + logFileName;
    if (!QFile::exists(QFile::decodeName(path))) {
        return {};
    }
    QByteArray log = test::contentOf(path);
    EXPECT_TRUE(log.startsWith(logHeader()));
    return log.remove(0, logHeader().size());
}

std::map<QByteArray, QByteArray> filesOf(const QByteArray &folder)
{
    std::map<QByteArray, QByteArray> files;
    for (const QByteArray &name : test::entriesOf(folder)) {
        files[name] = test::contentOf(folder + name);
    }
    return files;
}

// Every mode meets a name that is taken: "A.txt" and "a.txt" become the same in small and in
// capital letters, "a b" and "ab" without blanks. The rest brings several blanks, an ß and a byte
// that is not valid UTF-8.
const Names sameFiles = { "A.txt", "a.txt", "a b", "ab", "Bild 1.JPG", "Meine Text Datei.txt",
    "Straße X.txt", "caf\xe9 noir.txt" };

class TerminalAgainstWindow : public test::WidgetTest,
                              public testing::WithParamInterface<RenameMode>
{
protected:
    test::TempDir work;
    // Initialised from work, so it has to be declared after it.
    const QByteArray folder = work.path() + "Homepage/";
    const test::FixedClock clock;

    // Both runs start from the same files under the same path, which the log rows need in order to
    // match, as they contain the path. Each file holds its own old name as content, so it can be
    // followed through a rename. An ASSERT that fails leaves only this method, not the test that
    // called it.
    void fill()
    {
        test::removeTree(folder);
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
        for (const QByteArray &name : sameFiles) {
            test::createFileIn(folder, name, name);
        }
    }

    Outcome inTerminal()
    {
        fill();
        const test::TempDir programDir;
        FakeTerminal terminal;
        CommandLine line;
        line.action = Action::Rename;
        line.mode = GetParam();
        // Nothing is typed into this terminal, so a question would meet the end of input and be
        // taken as no; the yes given beforehand avoids it.
        line.yes = true;
        line.path = folder;
        renameInTerminal(line, clock, programDir.path(), terminal.console);
        Outcome outcome { filesOf(folder), {}, logRows(programDir.path()) };
        // The window reports its refusals as a list, the terminal only as text, so the names are
        // cut out of lines of the form "name: nicht umbenannt: reason". A line without that middle
        // part gives -1 and is passed over.
        for (const QByteArray &text : terminal.out.data().split('\n')) {
            if (const qsizetype cut = text.indexOf(": nicht umbenannt: "); cut > 0) {
                outcome.refused.push_back(text.first(cut));
            }
        }
        std::sort(outcome.refused.begin(), outcome.refused.end());
        return outcome;
    }

    Outcome inWindow()
    {
        fill();
        const test::TempDir programDir;
        test::WindowDriver driver(clock, programDir.path(), work.path(), folder);
        driver.choose(GetParam());
        test::ModalAnswerer answerer;
        // The answer has to be arranged before the click, because the box opens while the click is
        // being handled and waits there.
        if (GetParam() == RenameMode::optspace) {
            answerer.pressButton(QStringLiteral("Ja"));
        }
        QTest::mouseClick(driver.control<QPushButton>("cmdgo"), Qt::LeftButton);
        Outcome outcome { filesOf(folder), driver.failures(), logRows(programDir.path()) };
        std::sort(outcome.refused.begin(), outcome.refused.end());
        return outcome;
    }
};

TEST_P(TerminalAgainstWindow, SameNamesSameLogRowsSameRefusals)
{
    const Outcome terminal = inTerminal();
    const Outcome window = inWindow();
    EXPECT_EQ(terminal.files, window.files);
    EXPECT_EQ(terminal.refused, window.refused);
    EXPECT_EQ(terminal.log, window.log);
    // Without this, two runs that both reported no refusal would count as equal and the comparison
    // would prove nothing.
    EXPECT_FALSE(terminal.refused.empty()) << "the folder holds a name that is taken";
    if (GetParam() == RenameMode::optspace) {
        EXPECT_TRUE(terminal.log.contains(folder + "Meine Text Datei.txt\r\n"));
    }
}

// GoogleTest uses the returned text as part of the test's name, so each mode needs a tag of its
// own made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Modes, TerminalAgainstWindow, testing::ValuesIn(allModes),
    [](const testing::TestParamInfo<RenameMode> &info) { return test::modeTag(info.param); });

// What each mode is in the window, in the terminal and in the preview, one row a mode.
struct ModeExpectation
{
    RenameMode mode;
    // The first is the word on the command line, the second the name by which the driver finds the
    // radio button in the window.
    const char *terminalOption;
    const char *option;
    // The text includes the "&" with which Qt marks the shortcut letter.
    QString caption;
    // Whether the run asks first and logs the names it changes.
    bool asksAndLogs;
    // The boxes the window shows for a run that renames one file, by their titles.
    QStringList boxes;
    // What the mode makes of "Mein Bild.JPG".
    QByteArray newName;
};

const ModeExpectation modeRows[] = {
    { RenameMode::optklein, "--klein", "optklein", QStringLiteral("&klein"), false, {},
        "mein bild.jpg" },
    { RenameMode::optgroß, "--groß", "optgroß", QStringLiteral("&groß"), false, {},
        "MEIN BILD.JPG" },
    { RenameMode::optspace, "--leerzeichen-weg", "optspace", QStringLiteral("&Leerzeichen weg"),
        true,
        { QStringLiteral("Aktion Leerzeichen entfernen"),
            QStringLiteral("Hinweis zu Wiederherstellung") },
        "MeinBild.JPG" },
};

using EveryMode = test::WidgetTest;

// A mode that one of the three does not know fails here, whichever it is.
TEST_F(EveryMode, GoesThroughTheWindowTheTerminalAndThePreview)
{
    // The size catches a row too many, the search in the loop a mode without a row.
    EXPECT_EQ(std::size(modeRows), allModes.size());
    const test::FixedClock clock;
    for (const RenameMode mode : allModes) {
        const auto row = std::find_if(std::begin(modeRows), std::end(modeRows),
            [mode](const ModeExpectation &r) { return r.mode == mode; });
        ASSERT_NE(row, std::end(modeRows)) << "a mode without its row: " << int(mode);
        SCOPED_TRACE(row->option);
        const test::TempDir work;
        const QByteArray folder = work.path() + "Homepage/";
        const auto fill = [&] {
            test::removeTree(folder);
            ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
            test::createFileIn(folder, "Mein Bild.JPG");
        };
        const QByteArray loggedRow = folder + "Mein Bild.JPG\r\n";

        fill();
        // The preview must leave the file alone: the terminal run further down starts without a
        // new fill and still expects "Mein Bild.JPG" there.
        const Result<Preview> preview = previewFolder(folder, mode);
        ASSERT_TRUE(preview.ok());
        ASSERT_EQ(preview->forecasts.size(), 1u);
        // Written with its namespace because the struct Outcome of this test hides the one meant
        // here.
        EXPECT_EQ(preview->forecasts[0].outcome, tarvolin::Outcome::Renamed);
        EXPECT_EQ(preview->forecasts[0].neuername, row->newName);

        const CommandLine line = parse({ row->terminalOption, folder.constData() });
        ASSERT_EQ(line.action, Action::Rename) << line.problem.toStdString();
        EXPECT_EQ(line.mode, mode);
        {
            // Without a terminal to answer on, a mode that asks refuses to start.
            const test::TempDir programDir;
            FakeTerminal terminal;
            Console piped { terminal.lines, terminal.err, terminal.in, false };
            // A refused start leaves the old name in place; a mode that does not ask runs through
            // all the same and renames the file.
            EXPECT_EQ(renameInTerminal(line, clock, programDir.path(), piped),
                row->asksAndLogs ? exitUsage : exitDone);
            EXPECT_EQ(test::entriesOf(folder),
                Names({ row->asksAndLogs ? QByteArray("Mein Bild.JPG") : row->newName }));
        }
        fill();
        {
            const test::TempDir programDir;
            // The answer is supplied for every mode. Where the mode does not ask, the check of the
            // error output below shows that no question came.
            FakeTerminal terminal("j\n");
            EXPECT_EQ(renameInTerminal(line, clock, programDir.path(), terminal.console), exitDone);
            EXPECT_EQ(test::entriesOf(folder), Names({ row->newName }));
            EXPECT_EQ(terminal.err.data().contains("Aktion durchführen? [j/n] "), row->asksAndLogs);
            // The terminal makes the log only for a mode that logs.
            EXPECT_EQ(QFile::exists(QFile::decodeName(programDir.path() + logFileName)),
                row->asksAndLogs);
            EXPECT_EQ(logRows(programDir.path()).contains(loggedRow), row->asksAndLogs);
        }

        fill();
        {
            const test::TempDir programDir;
            test::WindowDriver driver(clock, programDir.path(), work.path(), folder);
            auto *option = driver.control<QRadioButton>(row->option);
            EXPECT_EQ(option->text(), row->caption);
            QTest::mouseClick(option, Qt::LeftButton);
            EXPECT_TRUE(option->isChecked());
            EXPECT_EQ(driver.window().chosenMode(), mode);
            EXPECT_EQ(driver.window().windowTitle(), titleFor(mode));
            auto *box = driver.control<FileListBox>("filebox");
            // The list already shows what the chosen mode would do, before the run is started. Row
            // 0 is the only file in the folder.
            EXPECT_EQ(box->model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(),
                QStringLiteral("wird zu „") + QString::fromUtf8(row->newName) + u'“');
            test::ModalAnswerer answerer;
            if (row->asksAndLogs) {
                answerer.pressButton(QStringLiteral("Ja"));
            }
            QTest::mouseClick(driver.control<QPushButton>("cmdgo"), Qt::LeftButton);
            // Compares titles and order of all boxes seen, so an additional message fails the test
            // as well as a missing one.
            QStringList boxes;
            for (const test::SeenModal &seen : answerer.seen()) {
                boxes << seen.title;
            }
            EXPECT_EQ(boxes, row->boxes);
            EXPECT_EQ(test::entriesOf(folder), Names({ row->newName }));
            EXPECT_EQ(logRows(programDir.path()).contains(loggedRow), row->asksAndLogs);
        }
    }
}

class FolderArgument : public test::WidgetTest
{
};

// The folder of a medium that went away: the message the window gives for it, then the window
// as it starts without a folder.
TEST_F(FolderArgument, OnAMediumThatWentAwayShowsTheMessageAndStartsAsWithoutOne)
{
    TARVOLIN_REQUIRE_FUSE();
    test::FatMount fat;
    ASSERT_TRUE(fat.mounted());
    const test::TempDir programDir;
    const test::TempDir work;
    const test::FixedClock clock;
    // Ended after the mount is known to work and before the window exists, so the window is given
    // a path that was good and no longer answers.
    fat.endDaemon();

    test::ModalAnswerer answerer;
    test::WindowDriver driver(clock, programDir.path(), work.path(), fat.path());
    frm2 &window = driver.window();
    // Waits for the first message, and the size checked next makes sure that no second one had
    // come by then.
    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(answerer.seen().size(), 1);
    EXPECT_EQ(answerer.seen().at(0).text, QStringLiteral("Kein Zugriff auf Datenträger möglich!"));
    EXPECT_EQ(window.state().pfad, QByteArray());
    EXPECT_FALSE(driver.control<QPushButton>("cmdgo")->isEnabled());
    EXPECT_EQ(driver.control<QLabel>("Statuszeile")->text(),
        QStringLiteral("Wählen Sie zuerst einen Ordner aus."));
}

// "tarvolin ." or "Öffnen mit" on the folder the program starts in: the window takes it as
// chosen, not only as the folder it would show anyway.
TEST_F(FolderArgument, TheFolderShownAtStartIsTakenAsIfClicked)
{
    const test::TempDir programDir;
    const test::TempDir work;
    test::createFileIn(work.path(), "Bild.JPG", "bild");
    const test::FixedClock clock;
    test::WindowDriver driver(clock, programDir.path(), work.path(), work.path());
    frm2 &window = driver.window();

    EXPECT_EQ(window.state().pfad, work.path());
    EXPECT_TRUE(driver.control<QPushButton>("cmdgo")->isEnabled());
    EXPECT_NE(driver.control<QLabel>("Statuszeile")->text(),
        QStringLiteral("Wählen Sie zuerst einen Ordner aus."));

    // The run shows that the folder is in use and not only displayed. No mode is clicked, so the
    // window works with the one it starts with: "Bild.JPG" becomes "bild.jpg" and keeps its
    // content.
    QTest::mouseClick(driver.control<QPushButton>("cmdgo"), Qt::LeftButton);
    EXPECT_EQ(driver.failures(), std::vector<QByteArray>());
    EXPECT_EQ(filesOf(work.path()), (std::map<QByteArray, QByteArray> { { "bild.jpg", "bild" } }));
}

// Given a folder, the window lists that one alone: the folder it was started from is not read, so
// an interrupted change of letter case there waits for the user to go there.
TEST_F(FolderArgument, TheFolderStartedFromIsNotRead)
{
    const test::TempDir programDir;
    const test::TempDir work;
    // The name left by an interrupted change of letter case. It lies in the folder the window is
    // started from, while the folder given is the empty one below it.
    test::createFileIn(work.path(), ".tarvolin~bild.jpg", "bild");
    const QByteArray given = work.createFolder("Bilder");
    const test::FixedClock clock;
    test::WindowDriver driver(clock, programDir.path(), work.path(), given);

    EXPECT_EQ(driver.window().state().pfad, given);
    // The leftover still has its interim name, which shows that nothing was completed in the
    // starting folder.
    EXPECT_EQ(
        test::entriesOf(work.path()), (std::vector<QByteArray> { ".tarvolin~bild.jpg", "Bilder" }));
}

} // namespace
} // namespace tarvolin
