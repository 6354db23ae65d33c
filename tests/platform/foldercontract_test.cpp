// The rules every system's Folder::rename keeps, on every store that system's tests can have:
// written once, run on Linux and on Windows alike.
#include "support/teststores.h"

#include "platform/filesystem.h"
#include "platform/journal.h"
#include "platform/nativename.h"
#include "support/tempdir.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <tuple>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

// How the run reaches the folder: by its path (a folder run), or through the handle the tree walk
// holds open on it.
enum class Way : unsigned char { Path, Handle };

// Each test runs with one store and one Way: SetUp builds the store's folder and fills root, the
// test body lays out its entries there, and open() then gives it the Folder whose rename is under
// test.
class FolderContract : public testing::TestWithParam<std::tuple<test::TestStore, Way>>
{
protected:
    // A skip or a failed assertion here keeps the test body from running, so the bodies may take
    // root as set.
    void SetUp() override
    {
        const test::TestStore &store = std::get<test::TestStore>(GetParam());
        if (const std::string skip = store.skipReason(); !skip.empty()) {
            GTEST_SKIP() << skip;
        }
        m_store = store.make();
        ASSERT_TRUE(m_store);
        root = m_store->path();
    }

    // Both ways open by path first; for Way::Handle that Folder is then replaced by one opened
    // through m_handle. Call it once in a test: a second call assigns m_handle anew while the
    // first Folder may still be in use.
    Folder open()
    {
        Result<Folder> folder = Folder::open(root);
        if (std::get<Way>(GetParam()) == Way::Handle) {
            m_handle = test::folderHandle(root);
            EXPECT_TRUE(m_handle.valid());
            folder = Folder::open(m_handle.get(), root);
        }
        // EXPECT and not ASSERT, since ASSERT returns without a value and this method has one to
        // return.
        EXPECT_TRUE(folder.ok());
        return std::move(folder).value();
    }

    QByteArray root;

private:
    // Declared before m_handle, so it is destroyed after it: the handle on the folder goes before
    // the store does.
    std::unique_ptr<test::StoreFolder> m_store;
    SystemHandle m_handle;
};

TEST_P(FolderContract, RenamesAndKeepsWhatTheEntryHolds)
{
    // Three kinds of rename: letter case alone, a wholly new name, and a folder. Where the store
    // ignores case, "bild.jpg" already finds "Bild.JPG", and that must not count as a name taken
    // by another entry.
    test::createFileIn(root, "Bild.JPG", "bild");
    test::createFileIn(root, "Alt.txt", "alt");
    test::createFoldersAt(root + "Bilder");
    test::createFileIn(root + "Bilder" + separator, "Foto.JPG", "foto");
    Folder folder = open();
    ASSERT_TRUE(folder.rename("Bild.JPG", "bild.jpg").ok());
    ASSERT_TRUE(folder.rename("Alt.txt", "Neu Alt.txt").ok());
    ASSERT_TRUE(folder.rename("Bilder", "bilder").ok());
    // The comparison depends on order, and the names stand in byte order: "Neu Alt.txt" comes
    // first because capitals sort before small letters.
    EXPECT_EQ(test::entriesOf(root), Names({ "Neu Alt.txt", "bild.jpg", "bilder" }));
    EXPECT_EQ(test::contentOf(root + "bild.jpg"), "bild");
    EXPECT_EQ(test::contentOf(root + "Neu Alt.txt"), "alt");
    EXPECT_EQ(test::entriesOf(root + "bilder" + separator), Names({ "Foto.JPG" }));
}

TEST_P(FolderContract, EqualNamesTouchNothing)
{
    test::createFileIn(root, "a.txt", "a");
    const QFileInfo before(QFile::decodeName(root + "a.txt"));
    // The listing would look the same after a rename there and back, so the change time of the
    // metadata is compared as well.
    const QDateTime changedBefore = before.metadataChangeTime();
    Folder folder = open();
    ASSERT_TRUE(folder.rename("a.txt", "a.txt").ok());
    // A new QFileInfo is needed, because the first one keeps the values it has already fetched.
    const QFileInfo after(QFile::decodeName(root + "a.txt"));
    EXPECT_EQ(after.metadataChangeTime(), changedBefore);
    EXPECT_EQ(test::entriesOf(root), Names({ "a.txt" }));
}

// Not a file, not a folder, not even an empty one that a plain rename would replace; nor what
// another program made under the name after the folder's entries were read.
TEST_P(FolderContract, NeverReplacesAnotherEntry)
{
    test::createFileIn(root, "Quelle.txt", "quelle");
    test::createFileIn(root, "Ziel.txt", "ziel");
    test::createFoldersAt(root + "Alt");
    test::createFoldersAt(root + "Leer");
    Folder folder = open();
    // File onto file, folder onto empty folder, file onto folder, folder onto file. A plain POSIX
    // rename would carry out the first two and refuse the others with different errors; here all
    // four must report AlreadyExists.
    for (const auto &[from, to] :
        std::vector<std::pair<QByteArray, QByteArray>> { { "Quelle.txt", "Ziel.txt" },
            { "Alt", "Leer" }, { "Quelle.txt", "Leer" }, { "Alt", "Ziel.txt" } }) {
        const Status status = folder.rename(from, to);
        ASSERT_FALSE(status.ok()) << from.constData() << " -> " << to.constData();
        EXPECT_EQ(status.failure().kind, FailureKind::AlreadyExists) << to.constData();
    }
    // Where the store tells letter case apart, a name of another case is another file.
    if (test::tryCreateFileIn(root, "ziel.txt", "klein")) {
        EXPECT_EQ(folder.rename("Ziel.txt", "ziel.txt").failure().kind, FailureKind::AlreadyExists);
        EXPECT_EQ(test::contentOf(root + "ziel.txt"), "klein");
        // Removed again so that the listing expected at the end is the same on stores that ignore
        // case and on those that do not.
        ASSERT_TRUE(QFile::remove(QFile::decodeName(root + "ziel.txt")));
    }
    ASSERT_TRUE(folder.rename("Quelle.txt", "Mitte.txt").ok());
    test::createFileIn(root, "Spaeter.txt", "spaeter");
    const Status late = folder.rename("Mitte.txt", "Spaeter.txt");
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.failure().kind, FailureKind::AlreadyExists);
    EXPECT_EQ(
        test::entriesOf(root), Names({ "Alt", "Leer", "Mitte.txt", "Spaeter.txt", "Ziel.txt" }));
    EXPECT_EQ(test::contentOf(root + "Mitte.txt"), "quelle");
    EXPECT_EQ(test::contentOf(root + "Spaeter.txt"), "spaeter");
    EXPECT_EQ(test::contentOf(root + "Ziel.txt"), "ziel");
    // Still empty: "Quelle.txt" was not moved into the folder either.
    EXPECT_EQ(test::entriesOf(root + "Leer" + separator), Names());
}

TEST_P(FolderContract, AMissingEntryFails)
{
    Folder folder = open();
    const Status status = folder.rename("fehlt", "da");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure().kind, FailureKind::Other);
    EXPECT_EQ(reasonOf(status.failure()), FailureReason::NotFound);
    // A placeholder made for "da" and left behind would show up here.
    EXPECT_EQ(test::entriesOf(root), Names());
}

TEST_P(FolderContract, RefusesNamesThatAreNotPlainEntries)
{
    test::createFileIn(root, "x");
    // With "sub" present, a plain rename of "x" to "sub/x" would succeed, so its refusal has to
    // come from the check of the name.
    test::createFoldersAt(root + "sub");
    Folder folder = open();
    // The length 3 is needed for the last name: without it the QByteArray would end at the zero
    // byte and be "a", a plain name.
    for (const QByteArray &name : { QByteArray(), QByteArray("."), QByteArray(".."),
             QByteArray("sub/x"), QByteArray("a\0b", 3) }) {
        const Status toName = folder.rename("x", name);
        ASSERT_FALSE(toName.ok()) << name.constData();
        EXPECT_EQ(toName.failure().kind, FailureKind::Other);
        EXPECT_FALSE(folder.rename(name, "y").ok()) << name.constData();
    }
    EXPECT_EQ(test::entriesOf(root), Names({ "sub", "x" }));
    EXPECT_EQ(test::entriesOf(root + "sub" + separator), Names());
}

// The journal holds the rename's row before the file has its new name, and keeps no row of a
// rename that did not happen.
TEST_P(FolderContract, TheRowComesBeforeTheRename)
{
    test::createFileIn(root, "Bild.JPG", "bild");
    test::createFileIn(root, "taken.txt");
    test::createFileIn(root, "Taken.TXT.alt");
    RunJournal journal("klein");
    Folder folder = open();
    folder.setJournal(&journal);
    Names atTheMoment;
    std::optional<JournalRun> readThen;
    setRenameMomentHook([&](RenameMoment moment, const QByteArray &) {
        // Only the first written row is looked at; the second rename below must not overwrite what
        // was seen during the first.
        if (moment == RenameMoment::RowWritten && !readThen) {
            atTheMoment = test::entriesOf(root);
            Result<JournalRun> read = readJournal(journal.id());
            // This returns from the hook alone, not from the test; readThen then stays empty,
            // which the test checks further down.
            ASSERT_TRUE(read.ok());
            readThen = std::move(read).value();
        }
    });
    const Status renamed = folder.rename("Bild.JPG", "bild.jpg");
    EXPECT_FALSE(folder.rename("Taken.TXT.alt", "taken.txt").ok());
    // The hook refers to locals of this test, so it is taken out before the first ASSERT that
    // could leave the test early. That is why the first rename's status is kept and checked only
    // afterwards.
    setRenameMomentHook({});
    ASSERT_TRUE(renamed.ok());
    EXPECT_EQ(atTheMoment, Names({ "Bild.JPG", "Taken.TXT.alt", "taken.txt" }));
    ASSERT_TRUE(readThen.has_value());
    ASSERT_EQ(readThen->size(), 1);
    EXPECT_EQ(readThen->row(0).folder, folder.path());
    EXPECT_EQ(readThen->row(0).oldName, "Bild.JPG");
    EXPECT_EQ(readThen->row(0).newName, "bild.jpg");
    const Result<JournalRun> afterwards = readJournal(journal.id());
    ASSERT_TRUE(afterwards.ok());
    // Two renames were tried and one row remains, that of the rename that took place.
    ASSERT_EQ(afterwards->size(), 1);
    EXPECT_EQ(afterwards->row(0).newName, "bild.jpg");
    EXPECT_EQ(test::entriesOf(root), Names({ "Taken.TXT.alt", "bild.jpg", "taken.txt" }));
}

// Every store is paired with both ways, so two stores would make four runs of each test.
INSTANTIATE_TEST_SUITE_P(EveryStore, FolderContract,
    testing::Combine(
        testing::ValuesIn(test::everyStore()), testing::Values(Way::Path, Way::Handle)),
    [](const testing::TestParamInfo<std::tuple<test::TestStore, Way>> &info) {
        // GoogleTest accepts only letters, digits and underscores here and needs each name to be
        // unique, so a store's name must keep to that; the suffix tells its two runs apart.
        return std::string(std::get<test::TestStore>(info.param).name)
            + (std::get<Way>(info.param) == Way::Path ? "_Pfad" : "_Handle");
    });

} // namespace
} // namespace tarvolin
