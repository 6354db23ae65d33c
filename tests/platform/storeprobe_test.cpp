#include "platform/storeprobe.h"

#include "permissionguard.h"
#include "support/exfatmount.h"
#include "support/tempdir.h"
#include "support/teststores.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

// Probes folder holding names and checks that the probe left the folder as it was.
StoreTraits probe(const QByteArray &folder, const Names &names)
{
    NameIndex entries;
    for (const QByteArray &name : names) {
        entries.insert(name);
    }
    struct stat before;
    EXPECT_EQ(::stat(folder.constData(), &before), 0);
    const Names listed = test::entriesOf(folder);
    const Result<StoreTraits> store = probeStore(folder, entries, names);
    EXPECT_TRUE(store.ok());
    struct stat after;
    EXPECT_EQ(::stat(folder.constData(), &after), 0);
    EXPECT_EQ(test::entriesOf(folder), listed);
    // Creating a file and removing it again would leave the listing equal but move the folder's
    // modification time, so both are compared.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    return store.ok() ? *store : StoreTraits();
}

TEST(StoreProbe, CaseSensitiveStore)
{
    const test::TempDir dir;
    dir.createFile("Bild.jpg");
    // Both spellings exist side by side, which only a case-sensitive store allows.
    dir.createFile("BILD.JPG");
    dir.createFile("readme");
    const StoreTraits store = probe(dir.path(), { "Bild.jpg", "BILD.JPG", "readme" });
    EXPECT_EQ(store.ignoresCase, false);
    EXPECT_TRUE(store.writable);
    EXPECT_EQ(store.nameMax, 255);
    EXPECT_FALSE(store.countsUtf16);
}

TEST(StoreProbe, CaseIgnoringStore)
{
    TARVOLIN_REQUIRE_EXFAT();
    const test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    exfat.createFile("Bild.jpg");
    const StoreTraits store = probe(exfat.path(), { "Bild.jpg" });
    EXPECT_EQ(store.ignoresCase, true);
    EXPECT_TRUE(store.writable);
    EXPECT_TRUE(store.countsUtf16);
}

TEST(StoreProbe, FolderWithoutLettersCannotTellAndNeedNot)
{
    const test::TempDir dir;
    // Digits, blanks and hyphens have no other case, so there is no second spelling to look up and
    // the answer stays open.
    dir.createFile("2024-01");
    dir.createFile("1 2");
    const StoreTraits store = probe(dir.path(), { "1 2", "2024-01" });
    EXPECT_EQ(store.ignoresCase, std::nullopt);
}

TEST(StoreProbe, FolderThatCannotBeWritten)
{
    const test::TempDir dir;
    const QByteArray folder = dir.createFolder("schreibgeschützt");
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    {
        // Root could write here despite mode 0555, so the capabilities are dropped for the length
        // of the probe.
        const test::PermissionGuard guard;
        EXPECT_FALSE(probe(folder, {}).writable);
    }
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
}

TEST(StoreProbe, StoredLengthCountsUtf16Units)
{
    StoreTraits store;
    // Counted in bytes: 2 for "ä", 4 for the character beyond the basic plane and 1 for "a" make
    // 7. In UTF-16 units they are 1, 2 and 1, so 4. The literal is split because "a" would
    // otherwise be read as part of the hex escape before it.
    EXPECT_EQ(storedLength("\xc3\xa4\xf0\x90\x90\x80"
                           "a",
                  store),
        7);
    store.countsUtf16 = true;
    EXPECT_EQ(storedLength("\xc3\xa4\xf0\x90\x90\x80"
                           "a",
                  store),
        4);
}

// What a folder's renames learn of its store by trying is what a look through the folder then
// reports, where the look alone could not tell: one record of the store for the renames and the
// forecast.
class StoreRecord : public testing::TestWithParam<test::TestStore>
{
};

TEST_P(StoreRecord, TheLookThroughTheFolderKnowsWhatItsRenamesLearnt)
{
    const test::TestStore &kind = GetParam();
    if (const std::string skip = kind.skipReason(); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const std::unique_ptr<test::StoreFolder> store = kind.make();
    ASSERT_TRUE(store);
    test::createFileIn(store->path(), "Bild.JPG", "bild");
    Result<Folder> folder = Folder::open(store->path());
    ASSERT_TRUE(folder.ok());
    EXPECT_FALSE(folder->store().renamesNoReplace.has_value());
    ASSERT_TRUE(folder->rename("Bild.JPG", "bild.jpg").ok());
    EXPECT_EQ(test::contentOf(store->path() + "bild.jpg"), "bild");

    // No name to try another spelling of: the look alone cannot tell the case.
    NameIndex entries;
    entries.insert("bild.jpg");
    const Result<StoreTraits> looked = probeStore(store->path(), entries, {});
    ASSERT_TRUE(looked.ok());
    EXPECT_FALSE(looked->ignoresCase.has_value());
    EXPECT_FALSE(looked->renamesNoReplace.has_value());

    const Result<StoreTraits> known = probeStore(*folder, entries, {});
    ASSERT_TRUE(known.ok());
    EXPECT_EQ(known->ignoresCase, kind.ignoresCase ? std::optional(true) : std::nullopt);
    // A store that ignores case here refuses the flag and takes the renames' checked way.
    EXPECT_EQ(known->renamesNoReplace, !kind.ignoresCase);
    EXPECT_EQ(known->nameMax, looked->nameMax);
    EXPECT_EQ(known->countsUtf16, looked->countsUtf16);
}

INSTANTIATE_TEST_SUITE_P(EveryStore, StoreRecord, testing::ValuesIn(test::everyStore()),
    [](const testing::TestParamInfo<test::TestStore> &info) {
        return std::string(info.param.name);
    });

} // namespace
} // namespace tarvolin
