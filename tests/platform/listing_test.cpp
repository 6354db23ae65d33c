/*
 * Checks what a folder listing shows, in which order, and how it clears up after a rename that was
 * cut off. Ordinary cases create entries, call listFiles or listSubfolders and compare the names
 * in order, while the SortNames table pins the sorting on plain lists without a disk. For cut-off
 * renames a helper program is killed at a chosen moment. The folder is then probed with
 * Interrupted::Leave, which must change nothing, listed with listFiles, which tidies, and probed
 * again to see that nothing is left on record. That order matters, because listFiles alters the
 * very state the first probe looks at.
 */
#include "platform/listing.h"

#include "permissionguard.h"
#include "support/exfatmount.h"
#include "support/fatmount.h"
#include "support/tempdir.h"

#include <QFile>
#include <QProcess>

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
    // The extra parentheses keep the commas between the braces from splitting the macro's
    // arguments.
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
    // A folder without entries is a success with an empty list, so a caller can tell it from a
    // folder that could not be read.
    EXPECT_TRUE(files->empty());
    EXPECT_TRUE(folders->empty());
}

TEST(Listing, PathWithoutTrailingSeparatorWorksToo)
{
    TempDir dir;
    dir.createFile("a.txt");
    QByteArray path = dir.path();
    // The path ends in a slash, which the tests rely on when they append names; here it is taken
    // off.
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
    // A relative target is looked up from the folder the link lies in, so these links work
    // wherever the temporary folder is.
    ASSERT_EQ(::symlink("ziel.txt", (dir.path() + "link-auf-datei").constData()), 0);
    ASSERT_EQ(::symlink("zielordner", (dir.path() + "link-auf-ordner").constData()), 0);
    // There is no target to tell the kind by. Such a link is expected among the files, and not
    // among the folders, so it does not vanish from sight.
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
    // The byte E9 opens a sequence of three in UTF-8, but a blank follows, so the name cannot be
    // decoded. A detour through decoded text would change the bytes, and the file could not be
    // found again by the name listed.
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
    // "Ärger" sorts as if written with a plain A, and the dot comes before "r", so it follows both
    // "a.txt" names and precedes "b.txt". By bytes alone "C.txt" would come second and "Ärger.txt"
    // last.
    EXPECT_EQ(*files, (Names { "A.txt", "a.txt", "Ärger.txt", "b.txt", "C.txt" }));
}

TEST(Listing, LargeFolderIsListedWhole)
{
    TempDir dir;
    for (int i = 0; i < 2000; ++i) {
        // Padding to four digits makes the place in the sorted list equal to the number, so the
        // entry at 1234 has to be "datei1234.txt". A lost or doubled entry before it would shift
        // it.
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
    // Prepares what the case needs inside dir and returns the path to list. It is a plain function
    // pointer, so the lambdas in the table cannot capture anything, and nothing is created before
    // the test runs.
    QByteArray (*makePath)(const TempDir &dir);
    int systemError;
};

// gtest finds this by the argument's type when it prints a parameter. Without it a failure would
// show the raw bytes of the struct.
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
    // The braced list needs one type for both pointers, so the two functions have to keep the same
    // signature.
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
                // The file goes in before the rights are taken away; afterwards the folder could
                // not be entered to create it.
                dir.createFile("gesperrt/innen.txt");
                // EXPECT and not ASSERT, because the lambda has to return a path.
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
    // With no type given for the entry, a listing that took the unknown for a file would show
    // "Ordner" in the first list and miss it in the second.
    ASSERT_EQ(::mkdir((fat.path() + "Ordner").constData(), 0755), 0);

    const auto files = listFiles(fat.path());
    const auto folders = listSubfolders(fat.path());
    ASSERT_TRUE(files.ok());
    ASSERT_TRUE(folders.ok());
    EXPECT_EQ(*files, (Names { "anlage.pdf", "Brief.TXT" }));
    EXPECT_EQ(*folders, (Names { "Ordner" }));
}

// A rename killed at an exact moment (tarvolin_renameone), as the disk and the program's record
// hold it then. Beside it, a file of the user's own whose name looks like an interrupted one.
struct KilledRow
{
    const char *name;
    QByteArray oldName;
    QByteArray newName;
    const char *moment; // where the rename is killed
    // The name the moment refers to. A change of letter case makes two placeholders, first
    // ".tarvolin~bild.jpg" and then "bild.jpg", and only this field tells the two kills apart.
    QByteArray at;
    // Created after the kill, since before it the rename would have been refused. On exFAT
    // "BILD.JPG" occupies "bild.jpg" too, so finishing the rename would replace it. The file only
    // loses its leading dot instead and becomes visible as "tarvolin~bild.jpg".
    Names takenSince; // saved by another program after the kill
    Names afterKill; // the entries then
    // The same as listed in all five rows: a probe already gives the names as they will be after
    // tidying. Between the two steps the disk holds ".tarvolin~bild.jpg", but the probe reports
    // "bild.jpg".
    Names probed; // the files a probe lists, changing nothing
    Names placeholders; // left-overs the probe finds
    // The names as they are on the disk, with the dot, and not the names the files will get.
    Names interrupted;
    Names listed; // the files the listing gives, having tidied
    Names entries; // afterwards
    QByteArray finishedAs; // where the renamed file is afterwards
};

// Removing a blank takes one step, with a placeholder put at the new name first. A change of
// letter case takes two, "Bild.JPG" to ".tarvolin~bild.jpg" to "bild.jpg", with a placeholder
// before either. The rows show the rule for tidying: if the file had not moved yet, the
// placeholder goes and the old name stays; once it has its temporary name, the rename is finished.
// In the fourth row "bild.jpg" is on the disk as a placeholder while the file itself waits under
// the temporary name.
const KilledRow killedRows[] = {
    { "blank_removal_at_its_placeholder", "Datei 1.txt", "Datei1.txt", "placeholderMade",
        "Datei1.txt", {}, { ".tarvolin~notes.txt", "Datei 1.txt", "Datei1.txt" }, { "Datei 1.txt" },
        { "Datei1.txt" }, {}, { "Datei 1.txt" }, { ".tarvolin~notes.txt", "Datei 1.txt" },
        "Datei 1.txt" },
    { "case_change_at_the_first_placeholder", "Bild.JPG", "bild.jpg", "placeholderMade",
        ".tarvolin~bild.jpg", {}, { ".tarvolin~bild.jpg", ".tarvolin~notes.txt", "Bild.JPG" },
        { "Bild.JPG" }, { ".tarvolin~bild.jpg" }, {}, { "Bild.JPG" },
        { ".tarvolin~notes.txt", "Bild.JPG" }, "Bild.JPG" },
    { "case_change_between_the_steps", "Bild.JPG", "bild.jpg", "temporaryNamed", "bild.jpg", {},
        { ".tarvolin~bild.jpg", ".tarvolin~notes.txt" }, { "bild.jpg" }, {},
        { ".tarvolin~bild.jpg" }, { "bild.jpg" }, { ".tarvolin~notes.txt", "bild.jpg" },
        "bild.jpg" },
    { "case_change_at_the_second_placeholder", "Bild.JPG", "bild.jpg", "placeholderMade",
        "bild.jpg", {}, { ".tarvolin~bild.jpg", ".tarvolin~notes.txt", "bild.jpg" }, { "bild.jpg" },
        { "bild.jpg" }, { ".tarvolin~bild.jpg" }, { "bild.jpg" },
        { ".tarvolin~notes.txt", "bild.jpg" }, "bild.jpg" },
    // Another file has the name meanwhile: the file comes into sight beside it.
    { "case_change_between_the_steps_name_taken_since", "Bild.JPG", "bild.jpg", "temporaryNamed",
        "bild.jpg", { "BILD.JPG" }, { ".tarvolin~bild.jpg", ".tarvolin~notes.txt", "BILD.JPG" },
        { "BILD.JPG", "tarvolin~bild.jpg" }, {}, { ".tarvolin~bild.jpg" },
        { "BILD.JPG", "tarvolin~bild.jpg" },
        { ".tarvolin~notes.txt", "BILD.JPG", "tarvolin~bild.jpg" }, "tarvolin~bild.jpg" },
};

class KilledOnExfat : public testing::TestWithParam<KilledRow>
{
};

TEST_P(KilledOnExfat, ListingTidiesOnlyWhatTheProgramMade)
{
    TARVOLIN_REQUIRE_EXFAT();
    const KilledRow &row = GetParam();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    exfat.createFile(".tarvolin~notes.txt", "notes");
    // The contents "run", "notes" and "other" mark the files, so the checks at the end can tell
    // which one is behind a name.
    exfat.createFile(row.oldName, "run");
    QProcess renaming;
    // The arguments after the two names choose the moment of the kill and the name it applies to.
    renaming.start(QStringLiteral(TARVOLIN_RENAMEONE),
        { QFile::decodeName(exfat.path()), QFile::decodeName(row.oldName),
            QFile::decodeName(row.newName), QString::fromLatin1(row.moment),
            QFile::decodeName(row.at) });
    ASSERT_TRUE(renaming.waitForFinished(10'000));
    // A killed process counts as crashed. If the moment never came, the child would end normally
    // with its rename complete, and there would be nothing to tidy.
    ASSERT_EQ(renaming.exitStatus(), QProcess::CrashExit) << "not killed at the moment";
    for (const QByteArray &name : row.takenSince) {
        exfat.createFile(name, "other");
    }
    ASSERT_EQ(exfat.entries(), row.afterKill);

    // The record was written by the child and is read here by another process, so it must have
    // been stored outside the child's memory before the kill.
    const Result<FolderListing> probed = listFolder(exfat.path(), Interrupted::Leave);
    ASSERT_TRUE(probed.ok());
    EXPECT_EQ(probed->files, row.probed);
    EXPECT_EQ(probed->leftOvers.placeholders, row.placeholders);
    EXPECT_EQ(probed->leftOvers.interrupted, row.interrupted);
    EXPECT_EQ(exfat.entries(), row.afterKill) << "a probe changed the disk";

    // Called without a choice about interrupted renames, the listing tidies first and then gives
    // the names as they are afterwards.
    const auto files = listFiles(exfat.path());
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(*files, row.listed);
    EXPECT_EQ(exfat.entries(), row.entries);
    // The content shows that the file itself has survived. With only names compared, a placeholder
    // left in its place would go unnoticed.
    EXPECT_EQ(exfat.content(row.finishedAs), "run");
    EXPECT_EQ(exfat.content(".tarvolin~notes.txt"), "notes");
    // Tidied once: the record holds nothing more for the folder.
    const Result<FolderListing> again = listFolder(exfat.path(), Interrupted::Leave);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again->leftOvers.placeholders.empty());
    EXPECT_TRUE(again->leftOvers.interrupted.empty());
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledOnExfat, testing::ValuesIn(killedRows),
    [](const testing::TestParamInfo<KilledRow> &info) { return std::string(info.param.name); });

// The run went through one path to the folder and the listing comes through another: the
// record names folders with their links resolved.
TEST(Listing, LeftOverFoundThroughAnotherPathToTheFolder)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    exfat.createFile("Bild.JPG", "run");
    QProcess renaming;
    renaming.start(QStringLiteral(TARVOLIN_RENAMEONE),
        { QFile::decodeName(exfat.path()), QStringLiteral("Bild.JPG"), QStringLiteral("bild.jpg"),
            QStringLiteral("temporaryNamed"), QStringLiteral("bild.jpg") });
    ASSERT_TRUE(renaming.waitForFinished(10'000));
    ASSERT_EQ(renaming.exitStatus(), QProcess::CrashExit);
    const TempDir dir;
    ASSERT_EQ(
        ::symlink(exfat.path().chopped(1).constData(), (dir.path() + "stick").constData()), 0);
    // This path and the one the child was given have no spelling in common. If the record were
    // looked up by the path as written, nothing would be found, and the list would be empty
    // because the temporary name starts with a dot.
    const auto files = listFiles(dir.path() + "stick/");
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(*files, Names({ "bild.jpg" }));
    EXPECT_EQ(exfat.entries(), Names({ "bild.jpg" }));
}

// Names the program makes, made by the user: without a record of them they are the user's own
// files, listed or hidden as any other and never renamed or removed.
TEST(Listing, LookAlikesOfLeftOversAreTheUsersOwn)
{
    const TempDir dir;
    for (const QByteArray name : { ".tarvolin~notes.txt", ".tarvolin~", ".tarvolin", "leer.txt" }) {
        // One file is left empty, so that being empty is not enough to have a file removed as a
        // placeholder.
        dir.createFile(name, name == "leer.txt" ? QByteArray() : name);
    }
    const auto files = listFiles(dir.path());
    ASSERT_TRUE(files.ok());
    // The three other names are missing only because of their dots; the check that follows shows
    // them untouched on the disk.
    EXPECT_EQ(*files, Names({ "leer.txt" }));
    EXPECT_EQ(test::entriesOf(dir.path()),
        Names({ ".tarvolin", ".tarvolin~", ".tarvolin~notes.txt", "leer.txt" }));
}

TEST(Listing, LookAlikeOfAnInterruptedNameOnExfatIsTheUsersOwn)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    exfat.createFile(".tarvolin~notes.txt", "notes");
    // This is the kind of store on which a change of letter case leaves such names behind, so the
    // prefix alone might mislead here. With no record for the folder the probe must report
    // nothing.
    const Result<FolderListing> probed = listFolder(exfat.path(), Interrupted::Leave);
    ASSERT_TRUE(probed.ok());
    EXPECT_EQ(probed->files, Names());
    EXPECT_TRUE(probed->leftOvers.interrupted.empty());
    const auto files = listFiles(exfat.path());
    ASSERT_TRUE(files.ok());
    // Still hidden: treating the file as interrupted would have brought it into sight under
    // another name.
    EXPECT_EQ(*files, Names());
    EXPECT_EQ(exfat.entries(), Names({ ".tarvolin~notes.txt" }));
    EXPECT_EQ(exfat.content(".tarvolin~notes.txt"), "notes");
}

TEST(Listing, MediumGoneIsDeviceUnavailable)
{
    TARVOLIN_REQUIRE_FUSE();
    test::FatMount fat;
    ASSERT_TRUE(fat.mounted());
    // Made while the volume still answers, so that a path below its root can be tried as well.
    ASSERT_EQ(::mkdir((fat.path() + "Ordner").constData(), 0755), 0);
    fat.endDaemon();

    // A mount whose daemon has ended answers ENOTCONN for the root and for what lies below it. An
    // empty list instead would look like an empty folder.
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
    // A copy, since sortNames sorts in place and the parameter is constant.
    Names names = GetParam().input;
    sortNames(names);
    EXPECT_EQ(names, GetParam().expected);
}

// Names compare first without regard to case, umlauts and accents, with sharp s as "ss", and only
// a tie is settled by the bytes. So "straße1" counts as "strasse1" and comes before "strasse2",
// while "STRASSE", "strasse" and "straße" tie and follow their bytes: "S" is 53, "s" is 73 and the
// sharp s begins with C3, all in hex. Bytes that are not valid UTF-8 stand for themselves, which
// puts "\xff" behind "Z".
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
    // Holds two pairs that tie. "äpfel" comes in before "apfel" and has to end up behind it, so
    // the order of arrival cannot settle the tie.
    const Names input { "Zebra", "äpfel", "apfel", "README", "readme", "b 2" };
    std::vector<SortableName> kept;
    for (const QByteArray &name : input) {
        SortableName item(name);
        // The search needs kept to be sorted, which holds from the empty start on as each name
        // goes to its place. std::move only casts here: item is emptied inside insert, after
        // upper_bound has compared it.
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
