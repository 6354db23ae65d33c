/*
 * Checks which folder the log goes to, given the rights on the program folder and the environment.
 * Each table row builds a program, home and XDG folder under one temporary root, takes away write
 * permission as asked, and calls logFolder while the permission guard is held. A second test
 * covers logFolderFor, which starts from a result that may hold a failure instead of a path.
 */
#include "platform/permissionguard.h"
#include "renaming/renamelog.h"
#include "support/environmentguard.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace tarvolin {
namespace {

enum class Xdg { Set, Unset, Relative };
enum class Place { ProgramFolder, XdgState, HomeState };

struct FolderRow
{
    const char *tag;
    bool programWritable;
    Xdg xdg;
    bool stateWritable; // the folder that would hold the state folder
    Place expected;
};

class LogFolder : public testing::TestWithParam<FolderRow>
{
protected:
    test::TempDir root;
};

TEST_P(LogFolder, WhereTheUserCanWrite)
{
    const FolderRow &row = GetParam();
    const QByteArray program = root.createFolder("programm");
    const QByteArray home = root.createFolder("home");
    const QByteArray xdg = root.createFolder("xdg");
    // The folder paths end in a slash; chopped(1) drops it, so the variables hold the usual form
    // without one.
    const test::EnvironmentGuard homeGuard("HOME", home.chopped(1));
    // A relative value counts as unset: the expected folder is then the one under HOME.
    const test::EnvironmentGuard xdgGuard("XDG_STATE_HOME",
        row.xdg == Xdg::Set            ? std::optional(xdg.chopped(1))
            : row.xdg == Xdg::Relative ? std::optional(QByteArray("xdg"))
                                       : std::nullopt);
    if (!row.programWritable) {
        ASSERT_EQ(::chmod(program.constData(), 0555), 0);
    }
    if (!row.stateWritable) {
        // Unset and Relative both fall back to HOME, so home is the folder to lock for them.
        ASSERT_EQ(::chmod((row.xdg == Xdg::Set ? xdg : home).constData(), 0555), 0);
    }
    // Runs on the early return below as well, and before the fixture's root is destroyed, so no
    // folder is still write-protected by then.
    const auto restore = qScopeGuard([&] {
        ::chmod(program.constData(), 0755);
        ::chmod(home.constData(), 0755);
        ::chmod(xdg.constData(), 0755);
    });

    QByteArray folder;
    {
        // Without it root could write everywhere.
        const test::PermissionGuard guard;
        folder = logFolder(program);
    }

    switch (row.expected) {
    case Place::ProgramFolder:
        EXPECT_EQ(folder, program);
        // Choosing the program folder must leave no trace in the state locations, not even an
        // empty folder.
        EXPECT_EQ(test::entriesOf(xdg), std::vector<QByteArray>());
        EXPECT_EQ(test::entriesOf(home), std::vector<QByteArray>());
        return;
    case Place::XdgState:
        EXPECT_EQ(folder, xdg + "tarvolin/");
        break;
    case Place::HomeState:
        // Home starts out empty, so .local and state have to be created on the way.
        EXPECT_EQ(folder, home + ".local/state/tarvolin/");
        break;
    }
    struct stat st;
    ASSERT_EQ(::stat(folder.constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The new folder is open to its owner alone; the mask strips the file type bits before
    // comparing.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// In the last two rows neither place is writable, and the program folder is still returned.
const FolderRow folderRows[] = {
    { "program_folder_writable", true, Xdg::Set, true, Place::ProgramFolder },
    { "program_folder_writable_xdg_unset", true, Xdg::Unset, true, Place::ProgramFolder },
    { "program_folder_not_writable_xdg_set", false, Xdg::Set, true, Place::XdgState },
    { "program_folder_not_writable_xdg_unset", false, Xdg::Unset, true, Place::HomeState },
    { "program_folder_not_writable_xdg_relative", false, Xdg::Relative, true, Place::HomeState },
    { "state_folder_not_writable_either_xdg_set", false, Xdg::Set, false, Place::ProgramFolder },
    { "state_folder_not_writable_either_xdg_unset", false, Xdg::Unset, false,
        Place::ProgramFolder },
};

INSTANTIATE_TEST_SUITE_P(Places, LogFolder, testing::ValuesIn(folderRows),
    [](const testing::TestParamInfo<FolderRow> &info) { return std::string(info.param.tag); });

// The window and the terminal take the log's folder from the program folder as found.
TEST(LogFolderFor, TheProgramFolderAsFoundOrTheStateFolderWhereItIsUnknown)
{
    const test::TempDir root;
    const QByteArray program = root.createFolder("programm");
    const QByteArray xdg = root.createFolder("xdg");
    const test::EnvironmentGuard xdgGuard("XDG_STATE_HOME", xdg.chopped(1));
    const test::PermissionGuard guard;
    EXPECT_EQ(logFolderFor(Result<QByteArray>(program)), program);
    // A path without its final slash gives the same folder as one with it.
    EXPECT_EQ(logFolderFor(Result<QByteArray>(program.chopped(1))), program);
    EXPECT_EQ(logFolderFor(Result<QByteArray>(Failure { FailureKind::Other, ENOENT })),
        xdg + "tarvolin/");
}

} // namespace
} // namespace tarvolin
