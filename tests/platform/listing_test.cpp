#include "platform/listing.h"

#include "permissionguard.h"
#include "support/exfatmount.h"
#include "support/fatmount.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;
using test::TempDir;

TEST(Listing, FilesLeaveOutFoldersAndDotNames)
{
    TempDir dir;
    dir.createFile("Bericht.txt");
    dir.createFile(".versteckt");
    dir.createFile("bild.JPG");
    dir.createFolder("Ordner");
    dir.createFolder(".config");

    const auto files = listFiles(dir.path());
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(*files, (Names { "Bericht.txt", "bild.JPG" }));
}

TEST(Listing, SubfoldersLeaveOutFilesAndDotNames)
{
    TempDir dir;
    dir.createFile("Bericht.txt");
    dir.createFolder("zwei");
    dir.createFolder("Eins");
    dir.createFolder(".cache");

    const auto folders = listSubfolders(dir.path());
    ASSERT_TRUE(folders.ok());
    EXPECT_EQ(*folders, (Names { "Eins", "zwei" }));
}

TEST(Listing, EmptyFolderListsNothing)
{
    TempDir dir;
    const auto files = listFiles(dir.path());
    const auto folders = listSubfolders(dir.path());
    ASSERT_TRUE(files.ok());
    ASSERT_TRUE(folders.ok());
    EXPECT_TRUE(files->empty());
    EXPECT_TRUE(folders->empty());
}

TEST(Listing, PathWithoutTrailingSeparatorWorksToo)
{
    TempDir dir;
    dir.createFile("a.txt");
    QByteArray path = dir.path();
    path.chop(1);
    const auto files = listFiles(path);
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(*files, (Names { "a.txt" }));
}

TEST(Listing, SymbolicLinksCountByTheirTarget)
{
    TempDir dir;
    dir.createFile("ziel.txt");
    dir.createFolder("zielordner");
    ASSERT_EQ(::symlink("ziel.txt", (dir.path() + "link-auf-datei").constData()), 0);
    ASSERT_EQ(::symlink("zielordner", (dir.path() + "link-auf-ordner").constData()), 0);
    ASSERT_EQ(::symlink("gibt-es-nicht", (dir.path() + "link-ins-leere").constData()), 0);

    const auto files = listFiles(dir.path());
    const auto folders = listSubfolders(dir.path());
    ASSERT_TRUE(files.ok());
    ASSERT_TRUE(folders.ok());
    EXPECT_EQ(*files, (Names { "link-auf-datei", "link-ins-leere", "ziel.txt" }));
    EXPECT_EQ(*folders, (Names { "link-auf-ordner", "zielordner" }));
}

TEST(Listing, NameThatIsNotUtf8KeepsItsBytes)
{
    TempDir dir;
    const QByteArray latin1Name("caf\xe9 cr\xe8me.txt");
    dir.createFile(latin1Name);
    dir.createFile("Zucker.txt");

    const auto files = listFiles(dir.path());
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(*files, (Names { latin1Name, "Zucker.txt" }));
}

TEST(Listing, FilesComeSortedAsAGermanReaderExpects)
{
    TempDir dir;
    for (const char *name : { "b.txt", "A.txt", "a.txt", "C.txt", "Ärger.txt" }) {
        dir.createFile(name);
    }
    const auto files = listFiles(dir.path());
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(*files, (Names { "A.txt", "a.txt", "Ärger.txt", "b.txt", "C.txt" }));
}

TEST(Listing, LargeFolderIsListedWhole)
{
    TempDir dir;
    for (int i = 0; i < 2000; ++i) {
        dir.createFile("datei" + QByteArray::number(i).rightJustified(4, '0') + ".txt");
    }
    const auto files = listFiles(dir.path());
    ASSERT_TRUE(files.ok());
    ASSERT_EQ(files->size(), 2000u);
    EXPECT_EQ(files->front(), "datei0000.txt");
    EXPECT_EQ(files->at(1234), "datei1234.txt");
    EXPECT_EQ(files->back(), "datei1999.txt");
}

struct FailureCase
{
    const char *name;
    QByteArray (*makePath)(const TempDir &dir);
    int systemError;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListingFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(ListingFailure, FailsWithTheSystemsReason)
{
    TempDir dir;
    const QByteArray path = GetParam().makePath(dir);
    for (const auto &listing : { &listFiles, &listSubfolders }) {
        const test::PermissionGuard guard;
        const auto names = listing(path);
        ASSERT_FALSE(names.ok());
        EXPECT_EQ(names.failure().kind, FailureKind::Other);
        EXPECT_EQ(names.failure().systemError, GetParam().systemError);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ListingFailure,
    testing::Values(FailureCase { "missing_folder",
                        [](const TempDir &dir) { return dir.path() + "gibt-es-nicht"; }, ENOENT },
        FailureCase { "a_file_not_a_folder",
            [](const TempDir &dir) {
                dir.createFile("datei.txt");
                return dir.path() + "datei.txt";
            },
            ENOTDIR },
        FailureCase { "unreadable_folder",
            [](const TempDir &dir) {
                const QByteArray path = dir.createFolder("gesperrt");
                dir.createFile("gesperrt/innen.txt");
                EXPECT_EQ(::chmod(path.constData(), 0), 0);
                return path;
            },
            EACCES }),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// FAT through FUSE answers readdir without entry types, so every entry is looked at.
TEST(Listing, FatVolumeThroughFuse)
{
    TARVOLIN_REQUIRE_FUSE();
    test::FatMount fat;
    ASSERT_TRUE(fat.mounted());
    fat.createFile("Brief.TXT");
    fat.createFile("anlage.pdf");
    ASSERT_EQ(::mkdir((fat.path() + "Ordner").constData(), 0755), 0);

    const auto files = listFiles(fat.path());
    const auto folders = listSubfolders(fat.path());
    ASSERT_TRUE(files.ok());
    ASSERT_TRUE(folders.ok());
    EXPECT_EQ(*files, (Names { "anlage.pdf", "Brief.TXT" }));
    EXPECT_EQ(*folders, (Names { "Ordner" }));
}

// A change of letter case cut short between its two renames, as the disk holds it then.
struct InterruptedRow
{
    const char *name;
    Names before; // with content equal to the name
    Names listed;
    Names entries;
    const char *finishedAs; // the name the first file has afterwards
};

const InterruptedRow interruptedRows[] = {
    { "finished", { ".tarvolin~bild.jpg", "Foto.png" }, { "bild.jpg", "Foto.png" },
        { "Foto.png", "bild.jpg" }, "bild.jpg" },
    // Another file has the name meanwhile: the file comes into sight beside it.
    { "name_taken_since", { ".tarvolin~bild.jpg", "BILD.JPG" }, { "BILD.JPG", "tarvolin~bild.jpg" },
        { "BILD.JPG", "tarvolin~bild.jpg" }, "tarvolin~bild.jpg" },
    { "other_dot_names_stay_hidden", { ".tarvolin~", ".tarvolin", "a" }, { "a" },
        { ".tarvolin", ".tarvolin~", "a" }, ".tarvolin~" },
};

class InterruptedOnExfat : public testing::TestWithParam<InterruptedRow>
{
};

TEST_P(InterruptedOnExfat, ListingFinishesTheRename)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    for (const QByteArray &name : GetParam().before) {
        exfat.createFile(name, name);
    }
    const auto files = listFiles(exfat.path());
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(*files, GetParam().listed);
    EXPECT_EQ(exfat.entries(), GetParam().entries);
    EXPECT_EQ(exfat.content(GetParam().finishedAs), GetParam().before.front());
}

INSTANTIATE_TEST_SUITE_P(Rows, InterruptedOnExfat, testing::ValuesIn(interruptedRows),
    [](const testing::TestParamInfo<InterruptedRow> &info) {
        return std::string(info.param.name);
    });

TEST(Listing, MediumGoneIsDeviceUnavailable)
{
    TARVOLIN_REQUIRE_FUSE();
    test::FatMount fat;
    ASSERT_TRUE(fat.mounted());
    ASSERT_EQ(::mkdir((fat.path() + "Ordner").constData(), 0755), 0);
    fat.endDaemon();

    for (const QByteArray &path : { fat.path(), fat.path() + "Ordner" }) {
        for (const auto &listing : { &listFiles, &listSubfolders }) {
            const auto names = listing(path);
            ASSERT_FALSE(names.ok()) << path.constData();
            EXPECT_EQ(names.failure().kind, FailureKind::DeviceUnavailable);
            EXPECT_EQ(names.failure().systemError, ENOTCONN);
        }
    }
}

struct SortCase
{
    const char *name;
    Names input;
    Names expected;
};

void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.name;
}

class SortNames : public testing::TestWithParam<SortCase>
{
};

TEST_P(SortNames, OrdersAsTheListsShowThem)
{
    Names names = GetParam().input;
    sortNames(names);
    EXPECT_EQ(names, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Orders, SortNames,
    testing::Values(
        SortCase { "case_ignored", { "b.txt", "C.txt", "a.txt" }, { "a.txt", "b.txt", "C.txt" } },
        SortCase { "tie_broken_by_bytes_upper_first", { "readme", "README", "ReadMe" },
            { "README", "ReadMe", "readme" } },
        SortCase { "umlaut_with_its_letter_and_tie_by_bytes",
            { "äpfel", "Zebra", "Äpfel", "apfel" }, { "apfel", "Äpfel", "äpfel", "Zebra" } },
        SortCase { "umlauts_among_the_words",
            { "Urlaub", "Über uns.html", "ÄRGER.txt", "Bild", "Pause", "Öl", "Ofen" },
            { "ÄRGER.txt", "Bild", "Ofen", "Öl", "Pause", "Über uns.html", "Urlaub" } },
        SortCase { "accents_with_their_letter", { "cafe2", "café1", "Ecole", "École", "d" },
            { "café1", "cafe2", "d", "Ecole", "École" } },
        SortCase { "blank_and_digits_by_byte_value", { "b10", "b 2", "b1", "b-1" },
            { "b 2", "b-1", "b1", "b10" } },
        SortCase { "capital_sharp_s_as_ss", { "strasse2", "STRAẞE1" }, { "STRAẞE1", "strasse2" } },
        SortCase { "sharp_s_as_ss",
            { "strasse2", "straße1", "strasse", "STRASSE", "straße", "strat" },
            { "STRASSE", "strasse", "straße", "straße1", "strasse2", "strat" } },
        SortCase { "invalid_utf8_by_its_bytes", { "\xff", "Z", "caf\xe9", "caf" },
            { "caf", "caf\xe9", "Z", "\xff" } },
        SortCase { "empty_list", {}, {} }),
    [](const testing::TestParamInfo<SortCase> &info) { return std::string(info.param.name); });

TEST(SortableName, InsertionKeepsTheSortNamesOrder)
{
    const Names input { "Zebra", "äpfel", "apfel", "README", "readme", "b 2" };
    std::vector<SortableName> kept;
    for (const QByteArray &name : input) {
        SortableName item(name);
        kept.insert(std::upper_bound(kept.begin(), kept.end(), item), std::move(item));
    }
    Names inserted;
    for (const SortableName &item : kept) {
        inserted.push_back(item.name);
    }
    EXPECT_EQ(inserted, (Names { "apfel", "äpfel", "b 2", "README", "readme", "Zebra" }));
}

} // namespace
} // namespace tarvolin
