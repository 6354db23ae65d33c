/*
 * Checks the German texts that failureText gives for failures that came from Win32 error codes.
 * The table feeds its codes straight through win::failureFromError, one test per row, while the
 * rename test brings about real failures in a temporary folder and takes the text from the Status
 * that Folder::rename returns. Both compare whole strings; a code outside the table is checked
 * only by how its text starts and by its form.
 */
#include "platform/filesystem.h"
#include "platform/win.h"
#include "support/tempdir.h"
#include "terminal/terminalview.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

struct TextRow
{
    // Becomes the last part of the test's name, so each must be unique and hold only letters,
    // digits and underscores.
    const char *tag;
    DWORD error;
    QString text;
};

// Win32's codes read as Win32's, never as Linux error numbers: 5 is EIO there, 21 EISDIR, 32
// EPIPE.
const TextRow textRows[] = {
    { "in_use", ERROR_SHARING_VIOLATION, QStringLiteral("Die Datei ist in Benutzung.") },
    { "locked", ERROR_LOCK_VIOLATION, QStringLiteral("Die Datei ist in Benutzung.") },
    { "access_denied", ERROR_ACCESS_DENIED, QStringLiteral("Keine Berechtigung.") },
    { "file_not_found", ERROR_FILE_NOT_FOUND, QStringLiteral("Die Datei gibt es nicht mehr.") },
    { "path_not_found", ERROR_PATH_NOT_FOUND, QStringLiteral("Die Datei gibt es nicht mehr.") },
    { "too_long", ERROR_FILENAME_EXCED_RANGE, QStringLiteral("Der neue Name ist zu lang.") },
    { "name_not_allowed", ERROR_INVALID_NAME,
        QStringLiteral("Diesen Namen nimmt der Datenträger nicht an.") },
    { "not_ready", ERROR_NOT_READY, QStringLiteral("Kein Zugriff auf Datenträger möglich!") },
    { "already_there", ERROR_ALREADY_EXISTS,
        QStringLiteral("Es existiert schon eine gleichnamige Datei.") },
    { "write_protected", ERROR_WRITE_PROTECT,
        QStringLiteral("Der Datenträger ist schreibgeschützt.") },
    { "disk_full", ERROR_DISK_FULL, QStringLiteral("Der Datenträger ist voll.") },
    { "not_a_folder", ERROR_DIRECTORY, QStringLiteral("Das ist kein Ordner.") },
};

class WindowsFailureText : public testing::TestWithParam<TextRow>
{
};

TEST_P(WindowsFailureText, IsTheGermanTextOfItsMeaning)
{
    EXPECT_EQ(failureText(win::failureFromError(GetParam().error)).toStdString(),
        GetParam().text.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsFailureText, testing::ValuesIn(textRows),
    [](const testing::TestParamInfo<TextRow> &info) { return std::string(info.param.tag); });

// Any other code gives its number and the system's own words for it.
TEST(WindowsFailureText, AnyOtherCodeGivesItsNumberAndTheSystemsText)
{
    // ERROR_CRC is 23 and has no row in the table, hence the number in the expected start.
    const QString text = failureText(win::failureFromError(ERROR_CRC));
    const QString start = QStringLiteral("Fehler Nummer 23 des Systems: ");
    // At least three characters must follow the start, so the number without the system's words
    // fails.
    EXPECT_TRUE(text.startsWith(start) && text.size() > start.size() + 2) << text.toStdString();
    // Windows ends its message texts with a line break, which must not be left in.
    EXPECT_FALSE(text.contains(u'\n')) << text.toStdString();
}

// The failures a rename meets, as the run reports them.
TEST(WindowsFailureText, OfTheRenamesAUserMeets)
{
    const test::TempDir dir;
    dir.createFile("offen.txt");
    Result<Folder> folder = Folder::open(dir.path());
    ASSERT_TRUE(folder.ok());
    // Held open by another program that does not share its deletion, as editors hold files.
    const HANDLE held = ::CreateFileW(win::storePath(dir.path() + "offen.txt").c_str(),
        GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // A rename needs delete access, which the share mode of the open handle refuses, so the handle
    // is closed only after this call. It is closed before the next check, as a failing ASSERT
    // returns at once.
    const Status inUse = folder->rename("offen.txt", "OFFEN.TXT");
    ::CloseHandle(held);
    ASSERT_FALSE(inUse.ok());
    EXPECT_EQ(failureText(inUse.failure()).toStdString(), "Die Datei ist in Benutzung.");

    const Status missing = folder->rename("fehlt.txt", "FEHLT.TXT");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(failureText(missing.failure()).toStdString(), "Die Datei gibt es nicht mehr.");

    // The exact spelling matters here: the refused rename changes only the case.
    EXPECT_EQ(dir.entries(), std::vector<QByteArray> { "offen.txt" });
}

} // namespace
} // namespace tarvolin
