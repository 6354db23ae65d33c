#include "recordingview.h"

#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/runplace.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

const QString logFailed = QStringLiteral("message[none|] Fehler beim Erstellen des Logbuches");

// A view that lets the test act on the disk after each file of a blank-removal run: the run
// shows its progress once a file is renamed and logged.
class ActingView : public test::RecordingView
{
public:
    std::function<void(int file)> afterFile;

    void setProgress(const QString &caption) override
    {
        RecordingView::setProgress(caption);
        if (afterFile) {
            afterFile(++m_files);
        }
    }

private:
    int m_files = 0;
};

// How many of this process's descriptors are open on path, a file or a folder.
int descriptorsOn(const QByteArray &path)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd :
        fds.entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(fd)).toUtf8() == path) {
            ++count;
        }
    }
    return count;
}

class LogDuringRun : public testing::Test
{
protected:
    test::TempDir folder;
    test::TempDir programDir;
    ActingView view;
    RunPlace state;
    test::FixedClock clock;
    RenameLog log { state, view, clock };
    const Names files = { "a 1", "a 2", "a 3", "a 4", "a 5" };

    QByteArray logPath() const { return programDir.path() + "Mit_Leerzeichen.log"; }
    QByteArray rowFor(const char *name) const
    {
        return "07.03.2026    09:05         " + folder.path() + name + "\r\n";
    }
    QByteArray rowsFor(std::initializer_list<const char *> names) const
    {
        QByteArray rows;
        for (const char *name : names) {
            rows += rowFor(name);
        }
        return rows;
    }

    void run()
    {
        for (const QByteArray &name : files) {
            folder.createFile(name);
        }
        view.files = files;
        view.mode = RenameMode::optspace;
        state.pfad = folder.path();
        state.programmpfad = programDir.path();
        RenameRun(state, view, log).run();
        EXPECT_EQ(folder.entries(), Names({ "a1", "a2", "a3", "a4", "a5" }));
    }
};

TEST_F(LogDuringRun, OpenWhileTheRunGoesOnAndClosedAfterIt)
{
    std::vector<int> open;
    view.afterFile = [&](int) { open.push_back(descriptorsOn(logPath())); };
    run();
    EXPECT_EQ(open, std::vector<int>({ 1, 1, 1, 1, 1 }));
    EXPECT_EQ(descriptorsOn(logPath()), 0);
    // Nor is its folder watched once the run is over.
    EXPECT_EQ(descriptorsOn(programDir.path().chopped(1)), 0);
    EXPECT_EQ(
        programDir.content("Mit_Leerzeichen.log"), rowsFor({ "a 1", "a 2", "a 3", "a 4", "a 5" }));
}

TEST_F(LogDuringRun, ClosedWhenTheQuestionIsDeclined)
{
    view.answers = { answerNo };
    view.files = files;
    view.mode = RenameMode::optspace;
    state.pfad = folder.path();
    state.programmpfad = programDir.path();
    RenameRun(state, view, log).run();
    EXPECT_EQ(descriptorsOn(logPath()), 0);
    EXPECT_EQ(programDir.entries(), Names());
}

// Runs the shell command with the log's path as $1 and its folder as $2 in a process of its
// own, and waits for its end: a change that another program makes while this one writes no
// row and asks the system nothing.
void changeByAnotherProgram(
    const char *command, const QByteArray &logPath, const QByteArray &folder)
{
    const char *argv[]
        = { "sh", "-c", command, "sh", logPath.constData(), folder.constData(), nullptr };
    pid_t pid = 0;
    ASSERT_EQ(
        ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char **>(argv), environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

// Whatever happens to the log during a run, the rows that follow go to the file under its name.
struct ChangeRow
{
    const char *tag;
    void (*change)(const QByteArray &logPath, const QByteArray &folder);
    // The same change as another program makes it: a shell command ($1 the log, $2 its folder).
    const char *command;
    QByteArray before; // what the log under its name holds before the run's third row
    QByteArray aside = {}; // name of the file that keeps the first two rows, if any
};

class LogChangedDuringRun : public LogDuringRun, public testing::WithParamInterface<ChangeRow>
{
protected:
    // A run in which change comes after the second file.
    void expectLaterRowsUnderItsName(const std::function<void()> &change)
    {
        view.afterFile = [&](int file) {
            if (file == 2) {
                change();
            }
        };
        run();
        EXPECT_TRUE(view.events.filter(QStringLiteral("Logbuches")).isEmpty());
        EXPECT_EQ(programDir.content("Mit_Leerzeichen.log"),
            GetParam().before + rowsFor({ "a 3", "a 4", "a 5" }));
        if (!GetParam().aside.isEmpty()) {
            EXPECT_EQ(programDir.content(GetParam().aside), rowsFor({ "a 1", "a 2" }));
        }
    }
};

TEST_P(LogChangedDuringRun, LaterRowsGoToTheFileUnderItsName)
{
    expectLaterRowsUnderItsName([&] { GetParam().change(logPath(), programDir.path()); });
}

// Told by the system's signal, which reaches this program's thread outside its own calls.
TEST_P(LogChangedDuringRun, LaterRowsGoToTheFileUnderItsNameWhenAnotherProgramChangesIt)
{
    expectLaterRowsUnderItsName(
        [&] { changeByAnotherProgram(GetParam().command, logPath(), programDir.path()); });
}

const ChangeRow changeRows[] = {
    { "deleted",
        [](const QByteArray &logPath, const QByteArray &) {
            ASSERT_EQ(::unlink(logPath.constData()), 0);
        },
        "rm \"$1\"", "" },
    { "moved_away",
        [](const QByteArray &logPath, const QByteArray &folder) {
            ASSERT_EQ(::rename(logPath.constData(), (folder + "alt.log").constData()), 0);
        },
        "mv \"$1\" \"$2alt.log\"", "", "alt.log" },
    { "replaced",
        [](const QByteArray &logPath, const QByteArray &folder) {
            ASSERT_EQ(::link(logPath.constData(), (folder + "alt.log").constData()), 0);
            test::createFileIn(folder, "neu", "[eigener Kopf]\r\n");
            ASSERT_EQ(::rename((folder + "neu").constData(), logPath.constData()), 0);
        },
        "ln \"$1\" \"$2alt.log\" && printf '[eigener Kopf]\\r\\n' > \"$2neu\" && mv \"$2neu\" "
        "\"$1\"",
        "[eigener Kopf]\r\n", "alt.log" },
    { "replaced_by_one_cut_short",
        [](const QByteArray &logPath, const QByteArray &folder) {
            test::createFileIn(folder, "neu", "[eigener Kopf]");
            ASSERT_EQ(::rename((folder + "neu").constData(), logPath.constData()), 0);
        },
        "printf '[eigener Kopf]' > \"$2neu\" && mv \"$2neu\" \"$1\"",
        // A bare line feed: a cut line stays damaged.
        "[eigener Kopf]\n" },
};

INSTANTIATE_TEST_SUITE_P(Changes, LogChangedDuringRun, testing::ValuesIn(changeRows),
    [](const testing::TestParamInfo<ChangeRow> &info) { return std::string(info.param.tag); });

// The log's folder moved away and made anew under its name: the rows that follow go to a log
// there, the first two stay with the folder that was moved.
TEST_F(LogDuringRun, LaterRowsGoToTheFolderUnderItsNameWhenTheFolderIsMoved)
{
    const test::TempDir aside;
    const QByteArray moved = aside.path() + "alt";
    const QByteArray logFolder = programDir.path().chopped(1);
    view.afterFile = [&](int file) {
        if (file == 2) {
            ASSERT_EQ(::rename(logFolder.constData(), moved.constData()), 0);
            ASSERT_EQ(::mkdir(logFolder.constData(), 0755), 0);
        }
    };
    run();
    EXPECT_TRUE(view.events.filter(QStringLiteral("Logbuches")).isEmpty());
    EXPECT_EQ(programDir.content("Mit_Leerzeichen.log"), rowsFor({ "a 3", "a 4", "a 5" }));
    EXPECT_EQ(aside.content("alt/Mit_Leerzeichen.log"), rowsFor({ "a 1", "a 2" }));
}

// In the user's own folder the log may be a link to a file of the user's own: re-pointed, or its
// target replaced, during the run, the rows that follow go where the link leads then.
struct LinkChangeRow
{
    const char *tag;
    bool repoint; // else the target is moved to b.log and a new a.log made
    const char *firstRowsIn; // the file that holds the rows before the change
    const char *laterRowsIn;
};

class LogLinkChangedDuringRun : public LogDuringRun,
                                public testing::WithParamInterface<LinkChangeRow>
{
};

TEST_P(LogLinkChangedDuringRun, LaterRowsGoWhereTheLinkLeads)
{
    const test::TempDir home;
    home.createFile("a.log");
    ASSERT_EQ(::symlink((home.path() + "a.log").constData(), logPath().constData()), 0);
    view.afterFile = [&](int file) {
        if (file != 2) {
            return;
        }
        if (GetParam().repoint) {
            ASSERT_EQ(::unlink(logPath().constData()), 0);
            ASSERT_EQ(::symlink((home.path() + "b.log").constData(), logPath().constData()), 0);
        } else {
            ASSERT_EQ(
                ::rename((home.path() + "a.log").constData(), (home.path() + "b.log").constData()),
                0);
            home.createFile("a.log");
        }
    };
    run();
    EXPECT_TRUE(view.events.filter(QStringLiteral("Logbuches")).isEmpty());
    EXPECT_EQ(home.content(GetParam().firstRowsIn), rowsFor({ "a 1", "a 2" }));
    EXPECT_EQ(home.content(GetParam().laterRowsIn), rowsFor({ "a 3", "a 4", "a 5" }));
}

const LinkChangeRow linkChangeRows[] = {
    { "re_pointed", true, "a.log", "b.log" },
    { "target_replaced", false, "b.log", "a.log" },
};

INSTANTIATE_TEST_SUITE_P(Links, LogLinkChangedDuringRun, testing::ValuesIn(linkChangeRows),
    [](const testing::TestParamInfo<LinkChangeRow> &info) { return std::string(info.param.tag); });

// The log cannot be written from the third row on: the messages once for each of those rows,
// and the renames go on. The notices at the end tell which files the log holds and how many it
// misses.
TEST_F(LogDuringRun, MessagesForEachRowThatCannotBeWritten)
{
    view.afterFile = [&](int file) {
        if (file == 2) {
            ASSERT_EQ(::unlink(logPath().constData()), 0);
            ASSERT_EQ(::mkdir(logPath().constData(), 0755), 0);
        }
    };
    run();
    EXPECT_EQ(view.events.filter(QStringLiteral("Logbuches")),
        QStringList({ logFailed, logFailed, logFailed }));
    EXPECT_EQ(view.progress, QStringLiteral(" 5 von "));
    EXPECT_EQ(view.events.mid(view.events.size() - 2),
        QStringList({ QStringLiteral("message[information|Hinweis zu Wiederherstellung] Die von "
                                     "Leerzeichen befreiten Dateien wurden im Logbuch|")
                + QString::fromUtf8(logPath())
                + QStringLiteral("|mit ihren Originalnamen gespeichert."),
            QStringLiteral(
                "message[information|Hinweis zu Wiederherstellung] Die Originalnamen von "
                "3 Dateien konnten nicht ins Logbuch geschrieben werden.|Ihre "
                "Leerzeichen lassen sich daher nicht aus dem Logbuch "
                "wiederherstellen.") }));
    ASSERT_EQ(::rmdir(logPath().constData()), 0);
}

// In a folder that others may write, a log replaced by a symbolic link during the run is not
// followed: the rows that follow fail with the messages, and the link's target stays untouched.
TEST_F(LogDuringRun, LinkPutInDuringTheRunIsRefusedWhereOthersMayWrite)
{
    ASSERT_EQ(::chmod(programDir.path().constData(), 0775), 0);
    const test::TempDir home;
    home.createFile("opfer", "export PATH\n");
    view.afterFile = [&](int file) {
        if (file == 2) {
            ASSERT_EQ(::unlink(logPath().constData()), 0);
            ASSERT_EQ(::symlink((home.path() + "opfer").constData(), logPath().constData()), 0);
        }
    };
    run();
    EXPECT_EQ(view.events.filter(QStringLiteral("Logbuches")),
        QStringList({ logFailed, logFailed, logFailed }));
    EXPECT_EQ(home.content("opfer"), QByteArray("export PATH\n"));
}

} // namespace
} // namespace tarvolin
