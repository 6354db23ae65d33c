#include "recordingview.h"

#include "renaming/renamelog.h"
#include "renaming/windowstate.h"
#include "support/fatmount.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin {
namespace {

const QByteArray header = "[Auflistung der Dateien,aus denen Leerzeichen entfernt wurden]\r\n"
                          "[Datum]       [Zeit]        [Pfad und Originalname]\r\n";

const QString logFailed = QStringLiteral("message[none|] Fehler beim Erstellen des Logbuches");

class RenameLogTest : public testing::Test
{
protected:
    test::TempDir dir;
    WindowState state;
    test::RecordingView view;
    test::FixedClock clock;
    RenameLog log { state, view, clock };

    void SetUp() override { state.programmpfad = dir.path(); }
};

TEST_F(RenameLogTest, NewLogHoldsExactlyTheHeader)
{
    log.log_neu();
    EXPECT_EQ(dir.content("Mit_Leerzeichen.log"), header);
    EXPECT_TRUE(view.events.isEmpty());
}

TEST_F(RenameLogTest, RowsInZonesWithTheirOwnTimeAndTheWholePath)
{
    log.log_neu();
    state.datei = "/home/anna/Eigene Bilder/Urlaub am Meer/Meine Text Datei.txt";
    log.logleerzeichen();
    clock.now = { 2026, 12, 31, 23, 59 };
    state.datei = "/a b";
    log.logleerzeichen();
    EXPECT_EQ(dir.content("Mit_Leerzeichen.log"),
        header
            + "07.03.2026    09:05         /home/anna/Eigene Bilder/Urlaub am Meer/Meine Text "
              "Datei.txt\r\n"
              "31.12.2026    23:59         /a b\r\n");
    EXPECT_EQ(state.datum, QByteArray("31.12.2026"));
    EXPECT_EQ(state.zeit, QByteArray("23:59"));
}

TEST_F(RenameLogTest, OldPathIsWrittenAsTheStoredBytes)
{
    // Latin-1 bytes that are not UTF-8, and UTF-8 umlauts: both go in untouched.
    state.datei = "/tmp/Gr\xfc"
                  "n Bl\xc3\xa4tter.txt";
    log.logleerzeichen();
    EXPECT_EQ(dir.content("Mit_Leerzeichen.log"),
        QByteArray("07.03.2026    09:05         /tmp/Gr\xfc"
                   "n Bl\xc3\xa4tter.txt\r\n"));
}

TEST_F(RenameLogTest, DeletedLogIsCreatedAgainWithoutHeader)
{
    log.log_neu();
    ASSERT_EQ(::unlink(log.path().constData()), 0);
    state.datei = "/x y";
    log.logleerzeichen();
    EXPECT_EQ(
        dir.content("Mit_Leerzeichen.log"), QByteArray("07.03.2026    09:05         /x y\r\n"));
}

TEST_F(RenameLogTest, FolderGoneShowsTheErrorOncePerCall)
{
    state.programmpfad = dir.path() + "fehlt/";
    log.log_neu();
    state.datei = "/x y";
    log.logleerzeichen();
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
    const auto restore = qScopeGuard([&] {
        if (root) {
            ::umount(dir.path().constData());
        } else {
            ::chmod(dir.path().constData(), 0755);
        }
    });
    log.log_neu();
    state.datei = "/x y";
    log.logleerzeichen();
    EXPECT_EQ(view.events, QStringList({ logFailed, logFailed }));
}

TEST(RenameLogDevice, MediumGoneShowsBothMessages)
{
    TARVOLIN_REQUIRE_FUSE();
    test::FatMount fat;
    ASSERT_TRUE(fat.mounted());
    WindowState state;
    test::RecordingView view;
    test::FixedClock clock;
    RenameLog log(state, view, clock);
    state.programmpfad = fat.path();
    log.log_neu();
    EXPECT_TRUE(view.events.isEmpty());
    fat.endDaemon();
    state.datei = "/x y";
    log.logleerzeichen();
    EXPECT_EQ(view.events,
        QStringList(
            { QStringLiteral("message[none|] Kein Zugriff auf Datenträger möglich!"), logFailed }));
}

} // namespace
} // namespace tarvolin
