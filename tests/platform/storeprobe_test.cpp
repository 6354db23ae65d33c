/*
 * Runs probeStore on real folders with different traits and checks what it reports. The shared
 * helper also compares the folder's listing and modification time before and after, so each
 * probing test proves as well that the probe left no trace. The last test needs no folder and
 * checks how a name's length is counted.
 */
#include "platform/storeprobe.h"

#include "permissionguard.h"
#include "support/exfatmount.h"
#include "support/tempdir.h"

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

} // namespace
} // namespace tarvolin
