/*
 * Checks the log that keeps the original paths of files freed of blanks, by the bytes on disk and
 * by the messages shown. The fixture ties a RenameLog to a temporary folder, a view that records
 * messages and a clock that stands still. A test first prepares what lies under the log's name or
 * what state its folder is in, then calls log_neu for a fresh log or logleerzeichen for one more
 * row, and reads the file back. Tables of rows cover damaged line ends, entries that are not
 * files, links and foreign owners. Cases that need a mount or another user are skipped where the
 * rights for it are missing.
 */
#include "recordingview.h"

#include "renaming/renamelog.h"
#include "renaming/runplace.h"
#include "support/fatmount.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin {
namespace {

// The titles stand over the columns of the rows: "[Datum]" and seven blanks fill 14 characters, as
// do a date of ten and four blanks, and the path begins after 28 in both.
const QByteArray header = "[Auflistung der Dateien,aus denen Leerzeichen entfernt wurden]\r\n"
                          "[Datum]       [Zeit]        [Pfad und Originalname]\r\n";

// Written the way RecordingView puts a message down: the icon, a bar and the title in brackets,
// here with no icon and an empty title.
const QString logFailed = QStringLiteral("message[none|] Fehler beim Erstellen des Logbuches");

// The log is declared last because it is built from the three members before it. It exists before
// SetUp sets programmpfad, and some tests change that path again later, so these tests hold only
// if the log looks the folder up at the time of a call.
class RenameLogTest : public testing::Test
{
protected:
    test::TempDir dir;
    RunPlace state;
    test::RecordingView view;
    test::FixedClock clock;
    RenameLog log { state, view, clock };

    void SetUp() override { state.programmpfad = dir.path(); }
};

TEST_F(RenameLogTest, NewLogHoldsExactlyTheHeader)
{
    EXPECT_TRUE(log.log_neu().ok());
    EXPECT_EQ(dir.content("Mit_Leerzeichen.log"), header);
    EXPECT_TRUE(view.events.isEmpty());
}

TEST_F(RenameLogTest, RowsInZonesWithTheirOwnTimeAndTheWholePath)
{
    ASSERT_TRUE(log.log_neu().ok());
    EXPECT_TRUE(
        log.logleerzeichen("/home/anna/Eigene Bilder/Urlaub am Meer/Meine Text Datei.txt").ok());
    // Moved between two rows, so that a time taken once and kept would show.
    clock.now = { 2026, 12, 31, 23, 59 };
    EXPECT_TRUE(log.logleerzeichen("/a b").ok());
    EXPECT_EQ(dir.content("Mit_Leerzeichen.log"),
        header
            + "07.03.2026    09:05         /home/anna/Eigene Bilder/Urlaub am Meer/Meine Text "
              "Datei.txt\r\n"
              "31.12.2026    23:59         /a b\r\n");
    EXPECT_EQ(log.datum(), QByteArray("31.12.2026"));
    EXPECT_EQ(log.zeit(), QByteArray("23:59"));
}

TEST_F(RenameLogTest, OldPathIsWrittenAsTheStoredBytes)
{
    // Latin-1 bytes that are not UTF-8, and UTF-8 umlauts: both go in untouched.
    EXPECT_TRUE(log.logleerzeichen("/tmp/Gr\xfc"
                                   "n Bl\xc3\xa4tter.txt")
                    .ok());
    EXPECT_EQ(dir.content("Mit_Leerzeichen.log"),
        QByteArray("07.03.2026    09:05         /tmp/Gr\xfc"
                   "n Bl\xc3\xa4tter.txt\r\n"));
}

TEST_F(RenameLogTest, DeletedLogIsCreatedAgainWithoutHeader)
{
    ASSERT_TRUE(log.log_neu().ok());
    ASSERT_EQ(::unlink(log.path().constData()), 0);
    EXPECT_TRUE(log.logleerzeichen("/x y").ok());
    // The header comes from log_neu alone; a row that finds no log makes a file with nothing but
    // itself.
    EXPECT_EQ(
        dir.content("Mit_Leerzeichen.log"), QByteArray("07.03.2026    09:05         /x y\r\n"));
}

TEST_F(RenameLogTest, FolderGoneShowsTheErrorOncePerCall)
{
    state.programmpfad = dir.path() + "fehlt/";
    EXPECT_FALSE(log.log_neu().ok());
    EXPECT_FALSE(log.logleerzeichen("/x y").ok());
    EXPECT_EQ(view.events, QStringList({ logFailed, logFailed }));
}

TEST_F(RenameLogTest, ReadOnlyFolderShowsTheError)
{
    // Permissions do not stop root, a read-only mount does.
    const bool root = ::geteuid() == 0;
    if (root) {
        if (::mount("tarvolin-test", dir.path().constData(), "tmpfs", MS_RDONLY, nullptr) != 0) {
            GTEST_SKIP() << "cannot mount a read-only folder: " << std::strerror(errno);
        }
    } else {
        ASSERT_EQ(::chmod(dir.path().constData(), 0555), 0);
    }
    // Made only once the mount or the chmod has succeeded, so a skipped test undoes nothing. It
    // runs before the fixture's folder goes, which could not be cleared out while read-only.
    const auto restore = qScopeGuard([&] {
        if (root) {
            ::umount(dir.path().constData());
        } else {
            ::chmod(dir.path().constData(), 0755);
        }
    });
    EXPECT_FALSE(log.log_neu().ok());
    EXPECT_FALSE(log.logleerzeichen("/x y").ok());
    EXPECT_EQ(view.events, QStringList({ logFailed, logFailed }));
}

TEST_F(RenameLogTest, NameWithControlBytesStaysOneRowThatNamesTheFile)
{
    // Written raw, this name would end its row early and pass off the rest as a second one with a
    // date of its own. Quotes and escapes keep it to one line that still tells the exact name.
    EXPECT_TRUE(log.logleerzeichen("/tmp/x\r\n01.01.2000    00:00         Steuer\t2023.pdf").ok());
    EXPECT_EQ(dir.content("Mit_Leerzeichen.log"),
        QByteArray("07.03.2026    09:05         \"/tmp/x\\r\\n01.01.2000    00:00         "
                   "Steuer\\t2023.pdf\"\r\n"));
}

struct LineEndRow
{
    const char *tag;
    QByteArray before; // what the log held
    QByteArray after; // the log after one more row
};

class RenameLogLineEnd : public RenameLogTest, public testing::WithParamInterface<LineEndRow>
{
};

TEST_P(RenameLogLineEnd, NextRowStandsOnALineOfItsOwn)
{
    dir.createFile("Mit_Leerzeichen.log", GetParam().before);
    EXPECT_TRUE(log.logleerzeichen("/x y").ok());
    EXPECT_EQ(dir.content("Mit_Leerzeichen.log"), GetParam().after);
    EXPECT_TRUE(view.events.isEmpty());
}

// The row for "/x y" at the clock's starting time. It and header must stay above the tables that
// copy them, since objects of one source file are initialized in the order they are defined.
const QByteArray row = "07.03.2026    09:05         /x y\r\n";

// What counts is the last byte of the old log. After a line feed, or in an empty file, the row
// follows directly; after anything else one line feed goes in first. So "x" becomes "x\n" and the
// row, and a lone carriage return is completed to a whole line end.
const LineEndRow lineEndRows[] = {
    { "empty", "", row },
    { "whole", header, header + row },
    // A bare line feed: the cut row still reads as damaged.
    { "cut_in_a_row", header + "07.03.2026    09:05         /a",
        header + "07.03.2026    09:05         /a\n" + row },
    { "cut_between_cr_and_lf", header + "07.03.2026    09:05         /a\r",
        header + "07.03.2026    09:05         /a\r\n" + row },
    { "unix_line_end", "eigene Notiz\n", "eigene Notiz\n" + row },
    { "one_byte", "x", "x\n" + row },
};

INSTANTIATE_TEST_SUITE_P(Logs, RenameLogLineEnd, testing::ValuesIn(lineEndRows),
    [](const testing::TestParamInfo<LineEndRow> &info) { return std::string(info.param.tag); });

// Something other than a regular file under the log's name: the messages, at once, never a wait
// for a reader, and nothing written through it.
struct NotAFileRow
{
    const char *tag;
    // Makes it; returns a descriptor to close at the end, or -1.
    int (*make)(const QByteArray &path, const test::TempDir &dir);
};

class RenameLogNotAFile : public RenameLogTest, public testing::WithParamInterface<NotAFileRow>
{
};

TEST_P(RenameLogNotAFile, FailsWithTheMessages)
{
    const int held = GetParam().make(log.path(), dir);
    // Holds the reader open across both calls, then closes it however the test ends.
    const auto close = qScopeGuard([&] {
        if (held >= 0) {
            ::close(held);
        }
    });
    EXPECT_FALSE(log.log_neu().ok());
    EXPECT_FALSE(log.logleerzeichen("/x y").ok());
    EXPECT_EQ(view.events, QStringList({ logFailed, logFailed }));
}

int makeFifo(const QByteArray &path, const test::TempDir &)
{
    // EXPECT rather than ASSERT, here and in the lambdas below: a fatal assertion returns without
    // a value, which a function returning int cannot do.
    EXPECT_EQ(::mkfifo(path.constData(), 0644), 0);
    return -1;
}

const NotAFileRow notAFileRows[] = {
    { "fifo", makeFifo },
    { "fifo_with_a_reader",
        [](const QByteArray &path, const test::TempDir &dir) {
            makeFifo(path, dir);
            // So that a write would find a reader.
            const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            // With O_NONBLOCK a FIFO opens for reading at once though nobody writes to it; without
            // the flag the test itself would hang here.
            EXPECT_GE(reader, 0);
            return reader;
        } },
    { "folder",
        [](const QByteArray &path, const test::TempDir &) {
            EXPECT_EQ(::mkdir(path.constData(), 0755), 0);
            return -1;
        } },
    { "link_to_a_fifo",
        [](const QByteArray &path, const test::TempDir &dir) {
            makeFifo(dir.path() + "fifo", dir);
            // A relative target is looked up from the link's own folder, so this finds the FIFO
            // just made beside it.
            EXPECT_EQ(::symlink("fifo", path.constData()), 0);
            return -1;
        } },
    { "link_to_a_folder",
        [](const QByteArray &path, const test::TempDir &dir) {
            dir.createFolder("Ordner");
            EXPECT_EQ(::symlink("Ordner", path.constData()), 0);
            return -1;
        } },
    { "link_to_a_device",
        [](const QByteArray &path, const test::TempDir &) {
            // A write to this device would succeed and the row would be gone without a message, so
            // success of the write is no proof of a log.
            EXPECT_EQ(::symlink("/dev/null", path.constData()), 0);
            return -1;
        } },
};

INSTANTIATE_TEST_SUITE_P(Entries, RenameLogNotAFile, testing::ValuesIn(notAFileRows),
    [](const testing::TestParamInfo<NotAFileRow> &info) { return std::string(info.param.tag); });

TEST_F(RenameLogTest, LinkToAFileOfTheUsersOwnIsFollowed)
{
    dir.createFile("anderswo.log");
    ASSERT_EQ(::symlink("anderswo.log", log.path().constData()), 0);
    EXPECT_TRUE(log.logleerzeichen("/x y").ok());
    EXPECT_EQ(dir.content("anderswo.log"), row);
    EXPECT_TRUE(view.events.isEmpty());
}

// A disk that fills up in the middle of a row: the row is taken back whole, the messages show,
// and once there is room again the next row follows the last whole one.
TEST_F(RenameLogTest, RowThatDoesNotFitIsTakenBackWhole)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const QByteArray disk = dir.createFolder("klein");
    if (::mount("tarvolin-test", disk.constData(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    }
    const auto unmount = qScopeGuard([&] { ::umount(disk.constData()); });
    state.programmpfad = disk;
    // The log must get its first page before the filler takes all the others.
    ASSERT_TRUE(log.log_neu().ok());
    // Fills every page but the log's first one, which has room for part of a row at its end.
    const QByteArray filler = disk + "voll";
    {
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) { }
        ::close(fd);
    }
    QByteArray expected = header;
    // Adds rows until the first message; expected grows only by those reported as written, so a
    // half row left on disk would show in the comparison.
    while (view.events.isEmpty()) {
        if (log.logleerzeichen("/x y")) {
            expected += row;
        }
    }
    EXPECT_EQ(view.events, QStringList({ logFailed }));
    EXPECT_EQ(test::contentOf(log.path()), expected);
    // Makes sure the page ran out inside a row and not between two. The header has 117 bytes and a
    // row 34, so 117 rows bring the log to 4095 bytes, and the next one finds room for a single
    // byte.
    EXPECT_EQ(expected.size() % 4096 + row.size() > 4096, true) << "the last row did not straddle";

    ASSERT_EQ(::unlink(filler.constData()), 0);
    EXPECT_TRUE(log.logleerzeichen("/x y").ok());
    EXPECT_EQ(test::contentOf(log.path()), expected + row);
}

// A log in a folder that others may write: one of them could put a symbolic link in its place that
// points at one of this user's files. There the link is refused; in the user's own folder it is
// the user's own and followed.
enum class Holder { Own, GroupWritable, Sticky, OtherUsers };

struct RedirectRow
{
    const char *tag;
    Holder holder;
    bool link; // the log is a symbolic link to the user's file "opfer", else a regular file
    bool written;
};

class RenameLogRedirect : public RenameLogTest, public testing::WithParamInterface<RedirectRow>
{
};

TEST_P(RenameLogRedirect, LinkIsRefusedWhereOthersMayWrite)
{
    const RedirectRow &r = GetParam();
    if (r.holder == Holder::OtherUsers && ::geteuid() != 0) {
        GTEST_SKIP() << "giving a folder to another user needs root";
    }
    const QByteArray victim = dir.createFolder("home") + "opfer";
    test::createFileIn(dir.path() + "home/", "opfer", "export PATH\n");
    const QByteArray holder = dir.createFolder("programm");
    state.programmpfad = holder;
    if (r.link) {
        ASSERT_EQ(::symlink(victim.constData(), log.path().constData()), 0);
    } else {
        test::createFileIn(holder, "Mit_Leerzeichen.log", header);
    }
    // Indexed by Holder, so both must keep the same order. Own and OtherUsers share 0755: there
    // the owner makes the difference, not the mode.
    const mode_t modes[] = { 0755, 0775, 01777, 0755 };
    ASSERT_EQ(::chmod(holder.constData(), modes[int(r.holder)]), 0);
    if (r.holder == Holder::OtherUsers) {
        ASSERT_EQ(::chown(holder.constData(), 4242, 4242), 0);
    }

    EXPECT_EQ(log.logleerzeichen("/x y").ok(), r.written);

    if (r.written) {
        EXPECT_TRUE(view.events.isEmpty());
        // Reading by the log's path goes through the link, so this shows the row arriving in the
        // user's own file. That file ends in a line feed, hence nothing stands between its text
        // and the row.
        EXPECT_EQ(test::contentOf(log.path()), (r.link ? "export PATH\n" : header) + row);
    } else {
        EXPECT_EQ(view.events, QStringList({ logFailed }));
        EXPECT_EQ(test::contentOf(victim), QByteArray("export PATH\n"));
    }
}

// A regular file is written in every kind of folder; a link only in the user's own.
const RedirectRow redirectRows[] = {
    { "own_folder_file", Holder::Own, false, true },
    { "own_folder_link", Holder::Own, true, true },
    { "group_writable_folder_file", Holder::GroupWritable, false, true },
    { "group_writable_folder_link", Holder::GroupWritable, true, false },
    { "sticky_folder_file", Holder::Sticky, false, true },
    { "sticky_folder_link", Holder::Sticky, true, false },
    { "other_users_folder_file", Holder::OtherUsers, false, true },
    { "other_users_folder_link", Holder::OtherUsers, true, false },
};

INSTANTIATE_TEST_SUITE_P(Folders, RenameLogRedirect, testing::ValuesIn(redirectRows),
    [](const testing::TestParamInfo<RedirectRow> &info) { return std::string(info.param.tag); });

// Whose log it is, in a folder others may write: another user's file there could receive this
// user's rows, and one that others may write could be given rows the user never wrote. A log the
// program makes there is readable by its owner alone.
struct OwnerRow
{
    const char *tag;
    mode_t folderMode;
    int logOwner; // -1: no log yet, 0: this user's, else that user's
    // Without meaning where logOwner is -1, as there is no file to give it to.
    mode_t logMode;
    bool written;
    mode_t modeAfter;
};

class RenameLogOwner : public RenameLogTest, public testing::WithParamInterface<OwnerRow>
{
};

TEST_P(RenameLogOwner, OnlyTheUsersOwnWhereOthersMayWrite)
{
    const OwnerRow &r = GetParam();
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    const QByteArray holder = dir.createFolder("programm");
    state.programmpfad = holder;
    if (r.logOwner >= 0) {
        test::createFileIn(holder, "Mit_Leerzeichen.log", header);
        ASSERT_EQ(::chmod(log.path().constData(), r.logMode), 0);
        // The test runs as root, so an owner of 0 in the table is this very user.
        ASSERT_EQ(::chown(log.path().constData(), uid_t(r.logOwner), gid_t(r.logOwner)), 0);
    }
    ASSERT_EQ(::chmod(holder.constData(), r.folderMode), 0);

    EXPECT_EQ(log.logleerzeichen("/x y").ok(), r.written);

    if (r.written) {
        EXPECT_TRUE(view.events.isEmpty());
        EXPECT_EQ(test::contentOf(log.path()), (r.logOwner >= 0 ? header : QByteArray()) + row);
    } else {
        EXPECT_EQ(view.events, QStringList({ logFailed }));
        EXPECT_EQ(test::contentOf(log.path()), header);
    }
    struct stat st;
    ASSERT_EQ(::stat(log.path().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, r.modeAfter);
}

// In a folder that only its owner may write, even another user's log is accepted. In a shared one
// the log must belong to this user and be closed to writing by others: 0644 passes, 0666 does not.
// A log that was there keeps its mode either way.
const OwnerRow ownerRows[] = {
    { "own_folder_new_log", 0755, -1, 0, true, 0644 },
    { "own_folder_other_users_log", 0755, 4242, 0644, true, 0644 },
    { "shared_folder_new_log", 01777, -1, 0, true, 0600 },
    { "shared_folder_own_log", 01777, 0, 0644, true, 0644 },
    { "shared_folder_other_users_log", 01777, 4242, 0666, false, 0666 },
    { "shared_folder_own_log_others_may_write", 0777, 0, 0666, false, 0666 },
};

INSTANTIATE_TEST_SUITE_P(Logs, RenameLogOwner, testing::ValuesIn(ownerRows),
    [](const testing::TestParamInfo<OwnerRow> &info) { return std::string(info.param.tag); });

TEST(RenameLogDevice, MediumGoneShowsBothMessages)
{
    TARVOLIN_REQUIRE_FUSE();
    test::FatMount fat;
    ASSERT_TRUE(fat.mounted());
    RunPlace state;
    test::RecordingView view;
    test::FixedClock clock;
    RenameLog log(state, view, clock);
    // Set after the log was built, as in the fixture.
    state.programmpfad = fat.path();
    EXPECT_TRUE(log.log_neu().ok());
    EXPECT_TRUE(view.events.isEmpty());
    // From here on the mount point has nothing behind it that could answer.
    fat.endDaemon();
    EXPECT_FALSE(log.logleerzeichen("/x y").ok());
    // One failed row brings two messages here, the one about the medium first; a folder that is
    // merely missing or read-only brings just the second.
    EXPECT_EQ(view.events,
        QStringList(
            { QStringLiteral("message[none|] Kein Zugriff auf Datenträger möglich!"), logFailed }));
}

} // namespace
} // namespace tarvolin
