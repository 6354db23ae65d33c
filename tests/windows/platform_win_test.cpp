/*
 * Tests the Windows platform layer against real folders: names and paths, drives, renaming,
 * listing, logs, site pages, tree walks and the probe of a store. A typical test makes a
 * TempFolder, fills it through Win32 calls on store paths, runs the library on it, and compares
 * the result with what a plain Win32 search finds there. That search does not go through the
 * library's own listing, so hidden and interrupted names show up too. Some checks depend on the
 * store or on Wine and are skipped where it cannot do what they need. The drive tests need the
 * runner's drive Q:, and one of them removes the folder behind it for good.
 */
#include "platform/drives.h"
#include "platform/filesystem.h"
#include "platform/listing.h"
#include "platform/nativename.h"
#include "platform/sitefolder.h"
#include "platform/storeprobe.h"
#include "platform/walktree.h"
#include "platform/win.h"
#include "renaming/renamelog.h"
#include "rights.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <winioctl.h>

#include <algorithm>
#include <string>

using namespace tarvolin;

namespace {

// A folder of its own under the user's temporary folder, removed with what it holds.
class TempFolder
{
public:
    // The process id keeps test programs that run at once apart, the counter keeps the folders of
    // one program apart: the second folder of process 4711 is tarvolin-test-4711-2. GetTempPathW
    // ends its path with a backslash, so the name is joined on directly.
    TempFolder()
    {
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
        m_path = win::fromWide(std::wstring_view(temp, n)) + "tarvolin-test-"
            + QByteArray::number(quint64(::GetCurrentProcessId())) + "-"
            + QByteArray::number(++s_count) + '\\';
        // A constructor cannot use ASSERT, which returns from its function, so a failure here is
        // recorded and the test goes on.
        EXPECT_TRUE(::CreateDirectoryW(win::storePath(m_path).c_str(), nullptr));
    }
    // Takes the whole tree away, also after a failed ASSERT, as that leaves the test by a plain
    // return.
    ~TempFolder() { removeTree(win::storePath(m_path)); }
    // A copy would remove the folder in its destructor while the first object still works in it.
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const QByteArray &path() const { return m_path; }

    // The content of the file name in the folder, read as the site's pages are.
    QByteArray content(const QByteArray &name) const
    {
        // A failure to open is recorded as a test failure and gives empty bytes, so a test that
        // expects an empty file still fails.
        const Result<SiteFolder> folder = SiteFolder::open(m_path);
        if (!folder) {
            ADD_FAILURE() << "the folder not opened: " << folder.failure().systemError;
            return {};
        }
        // The bound is 1 MiB, far above what the tests write; the empty last argument means that
        // nothing asks the read to stop.
        const FileInFolder file = folder->read(name, 1 << 20, {});
        EXPECT_EQ(file.outcome, FileInFolder::Outcome::Read) << name.toStdString();
        return file.bytes;
    }

    // Makes a file of the exact UTF-16 units given, through the store path.
    void makeFile(const std::wstring &name, const char *content = "") const
    {
        // This ASSERT leaves only makeFile: the calling test is marked as failed but runs on.
        ASSERT_TRUE(tryMakeFile(name, content));
    }
    // For names the store may refuse: the caller learns of it and can skip its test instead of
    // failing.
    bool tryMakeFile(const std::wstring &name, const char *content = "") const
    {
        // CREATE_NEW fails where the name is taken, in any letter case on a store that ignores it,
        // so a test cannot overwrite its own file unnoticed. The store path keeps a trailing dot
        // or blank that Win32 would cut off.
        const HANDLE file = ::CreateFileW((win::storePath(m_path) + name).c_str(), GENERIC_WRITE, 0,
            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        // The length comes from strlen, so content ends at its first zero byte.
        DWORD written = 0;
        ::WriteFile(file, content, DWORD(std::strlen(content)), &written, nullptr);
        ::CloseHandle(file);
        return true;
    }

    // Gives every entry but "." and "..", hidden ones and folders included, in the letter case the
    // store holds. Tests use it to see what is really there, whatever listFiles leaves out.
    std::vector<std::wstring> names() const
    {
        std::vector<std::wstring> found;
        WIN32_FIND_DATAW data;
        const win::FindHandle find(
            ::FindFirstFileW((win::storePath(m_path) + L"*").c_str(), &data));
        if (find.valid()) {
            do {
                if (std::wstring_view(data.cFileName) != L"."
                    && std::wstring_view(data.cFileName) != L"..") {
                    found.emplace_back(data.cFileName);
                }
            } while (::FindNextFileW(find.get(), &data));
        }
        // Sorts by UTF-16 unit, not as a reader would: "." comes before capitals and capitals
        // before small letters, so "TEXT.txt" stands before "bild.jpg". Expected lists must be
        // written in that order.
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    // Empties the folder depth first, since RemoveDirectoryW takes only an empty one. The path
    // must end in a backslash, because "*" and the names are joined straight onto it.
    static void removeTree(const std::wstring &folder)
    {
        // The block below closes the search handle before the folder is removed; while it is open,
        // it would keep the folder from going away.
        WIN32_FIND_DATAW data;
        {
            const win::FindHandle find(::FindFirstFileW((folder + L"*").c_str(), &data));
            if (find.valid()) {
                do {
                    const std::wstring name = data.cFileName;
                    // Without this the recursion would go into the folder itself and into its
                    // parent.
                    if (name == L"." || name == L"..") {
                        continue;
                    }
                    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                        removeTree(folder + name + L'\\');
                    } else {
                        ::DeleteFileW((folder + name).c_str());
                    }
                } while (::FindNextFileW(find.get(), &data));
            }
        }
        ::RemoveDirectoryW(folder.c_str());
    }

    QByteArray m_path;
    // Shared by all TempFolder objects and raised before use, so the first folder gets 1.
    static inline int s_count = 0;
};

// Opens the folder for renaming and moves the Folder out of its Result. A failed open is reported
// here, not in the test that called.
Folder openFolder(const TempFolder &temp)
{
    Result<Folder> folder = Folder::open(temp.path());
    EXPECT_TRUE(folder.ok());
    return std::move(folder).value();
}

} // namespace

TEST(WindowsNames, UnitsThatAreNoValidUtf16ComeBackUnchanged)
{
    // Neither surrogate has its partner beside it: D800 is followed by "b", and DC00 by "ä". Each
    // becomes a three-byte sequence, D800 as ed a0 80, which strict UTF-8 forbids and WTF-8
    // allows.
    const std::wstring lone { L'a', wchar_t(0xD800), L'b', wchar_t(0xDC00), L'\x00e4' };
    const QByteArray bytes = win::fromWide(lone);
    EXPECT_EQ(bytes,
        QByteArray("a\xed\xa0\x80"
                   "b\xed\xb0\x80\xc3\xa4"));
    EXPECT_TRUE(win::isWtf8(bytes));
    EXPECT_EQ(win::toWide(bytes), lone);
    // A true pair must become one character of four bytes: D83D DE00 is 10000 + (3D << 10) + 200 =
    // 1F600, all in hex.
    const std::wstring pair { wchar_t(0xD83D), wchar_t(0xDE00) };
    EXPECT_EQ(win::fromWide(pair), QByteArray("\xf0\x9f\x98\x80"));
    EXPECT_EQ(win::toWide("\xf0\x9f\x98\x80"), pair);
    // A pair written as two sequences is not a name the store gave.
    EXPECT_FALSE(win::isWtf8("\xed\xa0\xbd\xed\xb8\x80"));
}

// Only symbolic links and junctions lead elsewhere; a cloud drive's placeholder or a deduplicated
// file is the file or folder it stands for. Wine makes no reparse points, so the tags are tried
// as the find data carry them.
TEST(WindowsLinks, AreSymbolicLinksAndJunctionsOnly)
{
    // Find data carry the reparse tag in dwReserved0, so attribute and tag can be combined freely
    // here without such a file on the disk.
    const auto found = [](DWORD attributes, DWORD tag) {
        WIN32_FIND_DATAW data {};
        data.dwFileAttributes = attributes;
        data.dwReserved0 = tag;
        return win::isLink(data);
    };
    const DWORD folder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    EXPECT_TRUE(found(folder, IO_REPARSE_TAG_MOUNT_POINT));
    EXPECT_TRUE(found(folder, IO_REPARSE_TAG_SYMLINK));
    // A symbolic link to a file lacks the folder attribute and must count just the same.
    EXPECT_TRUE(found(FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK));
    constexpr DWORD cloud = 0x9000601A; // IO_REPARSE_TAG_CLOUD_6, OneDrive's placeholders
    constexpr DWORD dedup = 0x80000013; // IO_REPARSE_TAG_DEDUP
    EXPECT_FALSE(found(folder, cloud));
    EXPECT_FALSE(found(FILE_ATTRIBUTE_REPARSE_POINT, cloud));
    EXPECT_FALSE(found(FILE_ATTRIBUTE_REPARSE_POINT, dedup));
    // Without the attribute the field holds nothing.
    EXPECT_FALSE(found(FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT));
    const TempFolder temp;
    temp.makeFile(L"Seite.html");
    // The answer has three values: true, false, and none where nothing is found. A caller must not
    // take "none" for "no link".
    EXPECT_EQ(win::isLinkAt(win::storePath(temp.path() + "Seite.html")), std::optional(false));
    EXPECT_EQ(win::isLinkAt(win::storePath(temp.path())), std::optional(false));
    // A drive's root has no entry in a folder above it that a search could find, yet it must
    // answer false and not none.
    EXPECT_EQ(win::isLinkAt(win::storePath("C:\\")), std::optional(false));
    EXPECT_EQ(win::isLinkAt(win::storePath(temp.path() + "fehlt")), std::nullopt);
}

TEST(WindowsPaths, DrivePartsAndSeparators)
{
    EXPECT_EQ(separator, '\\');
    // The three characters are the letter, the colon and the backslash, which belongs to the root.
    EXPECT_EQ(rootLength("C:\\Homepage\\Bilder\\"), 3);
    EXPECT_EQ(rootLength("C:\\"), 3);
    EXPECT_EQ(withTrailingSeparator("C:\\Homepage\\Bilder"), QByteArray("C:\\Homepage\\Bilder\\"));
    EXPECT_EQ(withTrailingSeparator("C:\\"), QByteArray("C:\\"));
    EXPECT_EQ(win::storePath("C:\\a\\b."), std::wstring(L"\\\\?\\C:\\a\\b."));
    EXPECT_EQ(
        win::storePath("\\\\server\\share\\x"), std::wstring(L"\\\\?\\UNC\\server\\share\\x"));
    // A plain name must stay one step in a path, and Win32 takes both slashes as separators.
    EXPECT_FALSE(isPlainName("a\\b"));
    EXPECT_FALSE(isPlainName("a/b"));
    // Win32 allows none of these in a file name; on NTFS "a:b" would even mean a stream named b in
    // the file a.
    for (const char *reserved : { "a:b", "a*", "a?", "a\"b", "a<b", "a>b", "a|b" }) {
        EXPECT_FALSE(isPlainName(reserved)) << reserved;
    }
    // The byte ff occurs in no WTF-8 text, so there are no UTF-16 units to hand to the store.
    EXPECT_FALSE(isPlainName("\xff"));
    EXPECT_TRUE(isPlainName("Ein Bild.JPG"));
}

// The test runner maps drive Q: to a folder of its own, named in TARVOLIN_WINE_Q_TARGET.
QByteArray driveQTarget()
{
    // Wine's usual setup has the Unix root as drive Z:, so /tmp/q becomes Z:\tmp\q. Going this way
    // reaches the folder without using Q: itself.
    return "Z:" + qgetenv("TARVOLIN_WINE_Q_TARGET").replace('/', '\\');
}

TEST(WindowsDrives, ListsTheDriveLettersAndFindsTheDriveOfAPath)
{
    const Result<std::vector<Drive>> drives = readDrives();
    ASSERT_TRUE(drives.ok());
    const auto has = [&](const char *root) {
        return std::any_of(
            drives->begin(), drives->end(), [&](const Drive &drive) { return drive.root == root; });
    };
    EXPECT_TRUE(has("C:\\"));
    EXPECT_TRUE(has("Q:\\"));
    // Nothing here makes this folder: the drive is found from the path and the list of drives.
    const std::optional<Drive> holder = driveHolding(*drives, "C:\\Homepage\\Bilder\\");
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->root, QByteArray("C:\\"));
}

TEST(WindowsDrives, ADriveWhoseTargetWentAwayIsUnavailable)
{
    // Shows that Q: works first, so that the failures below can only come from the removal.
    ASSERT_TRUE(absoluteFolder("Q:\\").ok());
    // RemoveDirectoryW needs the folder to be empty. Nothing puts it back, so this test passes
    // once for each folder the runner makes, and a later test cannot count on Q:.
    ASSERT_TRUE(::RemoveDirectoryW(win::storePath(driveQTarget()).c_str()));
    const Result<QByteArray> folder = absoluteFolder("Q:\\");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.failure().kind, FailureKind::DeviceUnavailable);
    // Listing has to report the same kind of failure as resolving the path, so a caller can tell a
    // lost drive either way.
    const Result<std::vector<QByteArray>> subfolders = listSubfolders("Q:\\");
    ASSERT_FALSE(subfolders.ok());
    EXPECT_EQ(subfolders.failure().kind, FailureKind::DeviceUnavailable);
    // A folder that is missing on a drive that is there is another failure.
    const Result<QByteArray> missing = absoluteFolder("C:\\tarvolin-missing-folder");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.failure().kind, FailureKind::Other);
}

TEST(WindowsRename, NeverReplacesATakenNameOfAnyCase)
{
    const TempFolder temp;
    temp.makeFile(L"a.txt", "a");
    temp.makeFile(L"b.txt", "b");
    Folder folder = openFolder(temp);
    // On a store that ignores case all three spellings mean the one entry b.txt. Each refusal must
    // also leave a.txt in place, or the next round would fail for another reason.
    for (const char *taken : { "b.txt", "B.TXT", "B.txt" }) {
        const Status status = folder.rename("a.txt", taken);
        ASSERT_FALSE(status.ok()) << taken;
        EXPECT_EQ(status.failure().kind, FailureKind::AlreadyExists) << taken;
    }
    EXPECT_EQ(temp.names(), (std::vector<std::wstring> { L"a.txt", L"b.txt" }));
    // The names alone would not show that b.txt had been overwritten; its content does.
    EXPECT_EQ(temp.content("b.txt"), QByteArray("b"));
}

TEST(WindowsRename, AChangeOfLetterCaseAloneIsOneStepAndKeepsTheCaseGiven)
{
    const TempFolder temp;
    temp.makeFile(L"Ein Bild.JPG");
    Folder folder = openFolder(temp);
    ASSERT_TRUE(folder.rename("Ein Bild.JPG", "ein bild.jpg").ok());
    // Compares the stored spelling. A mere check for existence would pass on such a store even if
    // the rename had done nothing.
    EXPECT_EQ(temp.names(), std::vector<std::wstring> { L"ein bild.jpg" });
    ASSERT_TRUE(folder.rename("ein bild.jpg", "EIN BILD.JPG").ok());
    EXPECT_EQ(temp.names(), std::vector<std::wstring> { L"EIN BILD.JPG" });
}

TEST(WindowsRename, NamesWin32WouldChangeAreReachedExactlyAndNeverMade)
{
    const TempFolder temp;
    // Both names can be made only because makeFile uses the store path, which keeps the last dot
    // or blank.
    temp.makeFile(L"Punkt am Ende.");
    temp.makeFile(L"Leer am Ende ");
    Folder folder = openFolder(temp);
    // The existing names are reached as they are.
    ASSERT_TRUE(folder.rename("Punkt am Ende.", "punkt am ende.txt").ok());
    ASSERT_TRUE(folder.rename("Leer am Ende ", "leer.txt").ok());
    EXPECT_EQ(temp.names(), (std::vector<std::wstring> { L"leer.txt", L"punkt am ende.txt" }));
    // Names other programs could not reach are refused with a reason.
    for (const char *refused : { "leer.", "leer ", "NUL", "con.txt", "Com1.jpg", "lpt9" }) {
        // Device names count in any letter case and with an extension too, hence con.txt and
        // Com1.jpg. The kind of failure is only Other; the reason is what tells the user why.
        const Status status = folder.rename("leer.txt", refused);
        ASSERT_FALSE(status.ok()) << refused;
        EXPECT_EQ(status.failure().kind, FailureKind::Other) << refused;
        EXPECT_EQ(reasonOf(status.failure()), FailureReason::NameNotAllowed) << refused;
    }
    EXPECT_EQ(temp.names(), (std::vector<std::wstring> { L"leer.txt", L"punkt am ende.txt" }));
}

// Win32's own full paths cut a trailing dot or blank off every name: "Ordner." became its
// sibling "Ordner", and "Go !" renamed the sibling's files.
TEST(WindowsNames, AFolderWhoseNameEndsInADotIsNotItsSibling)
{
    const TempFolder temp;
    // The three folders get a Bild.JPG each with its own content, so work done in the wrong one
    // shows.
    for (const wchar_t *folder : { L"Ordner", L"Ordner.", L"Leer " }) {
        ASSERT_TRUE(::CreateDirectoryW((win::storePath(temp.path()) + folder).c_str(), nullptr));
    }
    temp.makeFile(L"Ordner\\Bild.JPG", "ohne Punkt");
    temp.makeFile(L"Ordner.\\Bild.JPG", "mit Punkt");
    temp.makeFile(L"Leer \\Bild.JPG", "mit Leerzeichen");
    const QByteArray dotted = temp.path() + "Ordner.\\";
    EXPECT_EQ(absoluteFolder(temp.path() + "Ordner.").value(), dotted);
    // The ".." cancels "Ordner" and the "." drops out, which leaves "Ordner.\". Such steps must be
    // resolved without touching a dot that ends a name.
    EXPECT_EQ(absoluteFolder(temp.path() + "Ordner\\..\\.\\Ordner.\\").value(), dotted);
    EXPECT_EQ(absoluteFolder(temp.path() + "Leer ").value(), temp.path() + "Leer \\");
    for (const QByteArray &folder : { dotted, temp.path() + "Leer \\" }) {
        Result<Folder> renaming = Folder::open(folder);
        ASSERT_TRUE(renaming.ok()) << folder.constData();
        EXPECT_EQ(renaming->path(), folder);
        ASSERT_TRUE(renaming->rename("Bild.JPG", "bild.jpg").ok()) << folder.constData();
        EXPECT_EQ(listFiles(folder).value(), std::vector<QByteArray> { "bild.jpg" });
    }
    // The sibling's file still has its old spelling, so neither rename went astray.
    EXPECT_EQ(listFiles(temp.path() + "Ordner\\").value(), std::vector<QByteArray> { "Bild.JPG" });
    EXPECT_EQ(tarvolin::test::contentOf(dotted + "bild.jpg"), QByteArray("mit Punkt"));
    std::vector<QByteArray> walked;
    ASSERT_TRUE(walkTree(temp.path(), [&](const WalkedFolder &folder) {
        // Paths of the walk are relative to its root, and the root's own is empty. As the root
        // holds no files, it adds an empty string.
        walked.push_back(folder.path + (folder.files.empty() ? "" : folder.files.front()));
        return true;
    }).ok());
    // Sorted by byte, "Ordner." comes before "Ordner\" because the dot is 2e and the backslash 5c.
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked,
        (std::vector<QByteArray> {
            "", "Leer \\bild.jpg", "Ordner.\\bild.jpg", "Ordner\\Bild.JPG" }));
}

TEST(WindowsRename, NamesOfUnitsThatAreNoValidUtf16AreListedAndRenamedExactly)
{
    const TempFolder temp;
    // DC01 has no high surrogate before it. In WTF-8 it becomes ed b0 81, the bytes expected of
    // the listing below.
    const std::wstring odd { L'B', L'i', L'l', L'd', wchar_t(0xDC01), L'.', L'J', L'P', L'G' };
    if (!temp.tryMakeFile(odd)) {
        // Wine keeps names in a Linux folder as UTF-8, which has no lone surrogates.
        GTEST_SKIP() << "this store cannot hold a lone surrogate";
    }
    const Result<std::vector<QByteArray>> files = listFiles(temp.path());
    ASSERT_TRUE(files.ok());
    ASSERT_EQ(files->size(), 1u);
    EXPECT_EQ(files->front(), QByteArray("Bild\xed\xb0\x81.JPG"));
    Folder folder = openFolder(temp);
    // The name goes back just as the listing gave it, so the surrogate must survive the way out of
    // the store and the way in again.
    ASSERT_TRUE(folder.rename(files->front(), "bild\xed\xb0\x81.jpg").ok());
    const std::wstring renamed { L'b', L'i', L'l', L'd', wchar_t(0xDC01), L'.', L'j', L'p', L'g' };
    EXPECT_EQ(temp.names(), std::vector<std::wstring> { renamed });
}

TEST(WindowsRename, PathsLongerThanMaxPathAreRenamed)
{
    const TempFolder temp;
    QByteArray deep = temp.path();
    // Each round adds 60 letters and a backslash, 61 characters, until the path has at least 300,
    // well over MAX_PATH's 260. Each single name stays below the 255 units a store usually allows.
    while (deep.size() < MAX_PATH + 40) {
        deep += QByteArray(60, 'o') + '\\';
        ASSERT_TRUE(createFolders(deep).ok());
    }
    // Without the prefix that storePath adds, Win32 would commonly refuse a path of this length.
    const HANDLE file = ::CreateFileW(win::storePath(deep + "Tief.TXT").c_str(), GENERIC_WRITE, 0,
        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
    Result<Folder> folder = Folder::open(deep);
    ASSERT_TRUE(folder.ok());
    ASSERT_TRUE(folder->rename("Tief.TXT", "tief.txt").ok());
    EXPECT_EQ(listFiles(deep).value(), std::vector<QByteArray> { "tief.txt" });
}

TEST(WindowsListing, LeavesOutFoldersAndHiddenFilesAndSortsAsAGermanReaderExpects)
{
    const TempFolder temp;
    temp.makeFile(L"\x00c4pfel.txt");
    temp.makeFile(L"zebra.txt");
    temp.makeFile(L"Birne.txt");
    temp.makeFile(L".versteckt");
    temp.makeFile(L"versteckt.txt");
    ::SetFileAttributesW(
        (win::storePath(temp.path()) + L"versteckt.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(createFolders(temp.path() + "Unterordner\\").ok());
    // "Ä" sorts as "A" and so comes before "Birne"; by bytes its c3 would put it after "zebra".
    // Both hidden files are missing, the one with a leading dot and the one with the attribute.
    EXPECT_EQ(listFiles(temp.path()).value(),
        (std::vector<QByteArray> { "\xc3\x84pfel.txt", "Birne.txt", "zebra.txt" }));
    EXPECT_EQ(listSubfolders(temp.path()).value(), std::vector<QByteArray> { "Unterordner" });
    // The file is on the disk, but fileExists goes by the same rule as the listing and does not
    // count a hidden one.
    EXPECT_FALSE(fileExists(temp.path() + "versteckt.txt"));
    EXPECT_TRUE(fileExists(temp.path() + "Birne.txt"));
}

TEST(WindowsAppendFile, AppendsAtTheEndAndKnowsWhetherItIsStillThere)
{
    const TempFolder temp;
    const QByteArray path = temp.path() + "Mit_Leerzeichen.log";
    Result<AppendFile> log = AppendFile::open(path);
    ASSERT_TRUE(log.ok());
    ASSERT_TRUE(log->append("eins\r\n").ok());
    ASSERT_TRUE(log->append("zwei\r\n").ok());
    // "zwei" and its line end are six bytes, so exactly the last row comes back.
    EXPECT_EQ(log->lastBytes(6).value(), QByteArray("zwei\r\n"));
    EXPECT_TRUE(log->isStillAt(path));
    // Moves the file while the log is open, which Windows allows only if the log's handle shares
    // the right to delete.
    ASSERT_TRUE(::MoveFileExW(
        win::storePath(path).c_str(), win::storePath(temp.path() + "weg.log").c_str(), 0));
    // The handle still leads to the moved file, but the path does not, and that is what a caller
    // has to notice before it goes on writing.
    EXPECT_FALSE(log->isStillAt(path));
    ASSERT_TRUE(log->close().ok());
    EXPECT_EQ(temp.content("weg.log"), QByteArray("eins\r\nzwei\r\n"));
}

// Where others may write the folder, a log is used only where it is the user's alone, and one
// made there is; elsewhere the folder's own rights stand, as on Linux.
TEST(WindowsOwnerCheck, ALogInAFolderOthersMayWriteIsTheUsersAlone)
{
    const TempFolder temp;
    // The flag is true for a folder and false for a file in the calls of this test. A fresh folder
    // under the user's temporary folder is the starting point.
    EXPECT_EQ(win::ownershipAt(temp.path(), true), win::Ownership::UsersAlone);
    const QByteArray shared = temp.path() + "Geteilt\\";
    ASSERT_TRUE(createFolders(shared).ok());
    test::letEveryoneWrite(shared);
    EXPECT_EQ(win::ownershipAt(shared, true), win::Ownership::Others);

    const QByteArray made = shared + "Mit_Leerzeichen.log";
    {
        Result<AppendFile> log = AppendFile::open(made);
        ASSERT_TRUE(log.ok());
        ASSERT_TRUE(log->append("eins\r\n").ok());
        ASSERT_TRUE(log->close().ok());
    }
    // The folder around it is open to everyone, yet the log made there must have rights of its own
    // that name only the user.
    EXPECT_EQ(win::ownershipAt(made, false), win::Ownership::UsersAlone);
    // A log that this program made earlier must open again, for appending as well as for reading.
    EXPECT_TRUE(AppendFile::open(made).ok());
    EXPECT_TRUE(tarvolin::ReadFile::open(made).ok());

    // Another could have written the rows the restore would act on.
    test::letEveryoneWrite(made);
    EXPECT_EQ(win::ownershipAt(made, false), win::Ownership::Others);
    for (const Result<AppendFile> &appended : { AppendFile::open(made) }) {
        ASSERT_FALSE(appended.ok());
        EXPECT_EQ(reasonOf(appended.failure()), FailureReason::Untrusted);
    }
    const Result<tarvolin::ReadFile> read = tarvolin::ReadFile::open(made);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(reasonOf(read.failure()), FailureReason::Untrusted);

    // In a folder of the user's own, such a file is the user's to use.
    const QByteArray own = temp.path() + "Mit_Leerzeichen.log";
    temp.makeFile(L"Mit_Leerzeichen.log", "eins\r\n");
    // The file has the same wide rights as the one refused above; only the folder around it
    // differs, so it is the folder that decides.
    test::letEveryoneWrite(own);
    EXPECT_TRUE(AppendFile::open(own).ok());
    EXPECT_TRUE(tarvolin::ReadFile::open(own).ok());
}

TEST(WindowsLogFolder, TheProgramsFolderWhereWritableElseTheUsersApplicationData)
{
    const TempFolder temp;
    // The temporary folder can be written, so it comes back unchanged.
    EXPECT_EQ(logFolder(temp.path()), temp.path());
    const QByteArray own = logFolder("C:\\windows\\");
    EXPECT_TRUE(own.endsWith("\\AppData\\Local\\tarvolin\\")) << own.constData();
    // The folder given instead must be ready to take a log at once.
    EXPECT_TRUE(canWriteIn(own));
}

// A run that ends between the two steps of a change of letter case, as a kill would end it: the
// file stays under its interrupted name, and the record says so.
struct CutShort
{
};

// Stops a rename halfway by throwing from the hook, once the file has its temporary name. The
// exception has to leave rename without any step that puts the name back, or there would be
// nothing interrupted to test.
void cutShortAt(Folder &folder, const QByteArray &oldName, const QByteArray &newName)
{
    setRenameMomentHook([](RenameMoment moment, const QByteArray &) {
        if (moment == RenameMoment::TemporaryNamed) {
            throw CutShort();
        }
    });
    EXPECT_THROW((void)folder.rename(oldName, newName), CutShort);
    // The hook outlives the call, so left in place it would also throw in the next change of
    // letter case. EXPECT_THROW does not return early, so this line is reached even if the check
    // fails.
    setRenameMomentHook(nullptr);
}

TEST(WindowsListing, FinishesOnlyTheChangesOfLetterCaseItCutShortItself)
{
    const TempFolder temp;
    temp.makeFile(L"Bild.jpg", "eins");
    temp.makeFile(L"Text.txt", "zwei");
    // A user's own files that merely look like interrupted names.
    temp.makeFile(L".tarvolin~notes.txt", "drei");
    temp.makeFile(L".tarvolin~seite.html", "vier");
    {
        // The Folder is closed at the end of the block, as it would be after a run that ended.
        Folder folder = openFolder(temp);
        cutShortAt(folder, "Bild.jpg", "bild.jpg");
        cutShortAt(folder, "Text.txt", "text.txt");
    }
    // Another file took the new name of the second meanwhile.
    temp.makeFile(L"TEXT.txt", "fünf");
    // An interrupted name is ".tarvolin~" followed by the new name. The two notes of the user have
    // the same form, so the form alone cannot decide what is to be finished.
    const std::vector<std::wstring> cut { L".tarvolin~bild.jpg", L".tarvolin~notes.txt",
        L".tarvolin~seite.html", L".tarvolin~text.txt", L"TEXT.txt" };
    EXPECT_EQ(temp.names(), cut);

    // AsTidied shows the folder as tidying would leave it, but changes nothing: the names on the
    // disk are compared again below. As TEXT.txt has taken text.txt, that file is to lose only its
    // leading dot, which makes it visible as "tarvolin~text.txt".
    const Result<FolderListing> probe = listFolder(temp.path(), LeftOversShown::AsTidied);
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(
        probe->files, (std::vector<QByteArray> { "bild.jpg", "tarvolin~text.txt", "TEXT.txt" }));
    // Only the two names from the program's own record appear, not the notes that look like them.
    EXPECT_EQ(probe->leftOvers.interrupted,
        (std::vector<QByteArray> { ".tarvolin~bild.jpg", ".tarvolin~text.txt" }));
    EXPECT_EQ(temp.names(), cut);

    // Now the names really change, and the listing must match what the probe foretold.
    tidyLeftOversIn(temp.path());
    EXPECT_EQ(listFiles(temp.path()).value(),
        (std::vector<QByteArray> { "bild.jpg", "tarvolin~text.txt", "TEXT.txt" }));
    EXPECT_EQ(temp.names(),
        (std::vector<std::wstring> { L".tarvolin~notes.txt", L".tarvolin~seite.html", L"TEXT.txt",
            L"bild.jpg", L"tarvolin~text.txt" }));
    // The contents show that each file got its own name back and that neither was swapped or
    // overwritten.
    EXPECT_EQ(temp.content("bild.jpg"), QByteArray("eins"));
    EXPECT_EQ(temp.content("tarvolin~text.txt"), QByteArray("zwei"));
    EXPECT_EQ(temp.content(".tarvolin~notes.txt"), QByteArray("drei"));
    // Finished: the record holds nothing more of this folder.
    EXPECT_TRUE(leftOversIn(temp.path()).interrupted.empty());
}

TEST(WindowsAppendFile, TakesBackItsLastRowAndRemovesAFileItMadeThatIsEmptyAgain)
{
    const TempFolder temp;
    const QByteArray path = temp.path() + "Mit_Leerzeichen.log";
    {
        Result<AppendFile> log = AppendFile::open(path);
        ASSERT_TRUE(log.ok());
        ASSERT_TRUE(log->append("eins\r\n").ok());
        ASSERT_TRUE(log->append("zwei\r\n").ok());
        ASSERT_TRUE(log->takeBackLast().ok());
        // Only the last row can be taken back, and only once: the row before it stays, as the
        // content below shows.
        EXPECT_FALSE(log->takeBackLast().ok());
        ASSERT_TRUE(log->close().ok());
    }
    EXPECT_EQ(temp.content("Mit_Leerzeichen.log"), QByteArray("eins\r\n"));
    const QByteArray made = temp.path() + "neu.log";
    {
        Result<AppendFile> log = AppendFile::open(made);
        ASSERT_TRUE(log.ok());
        ASSERT_TRUE(log->append("eins\r\n").ok());
        // Taking back the only row empties a file that this very AppendFile made, so after closing
        // no file may be left.
        ASSERT_TRUE(log->takeBackLast().ok());
        ASSERT_TRUE(log->close().ok());
    }
    EXPECT_FALSE(isFileOrFolderAt(made));
}

TEST(WindowsReadFile, ReadsByPartsAndRefusesWhatIsNoFile)
{
    const TempFolder temp;
    temp.makeFile(L"Mit_Leerzeichen.log", "C:\\Ein Bild.jpg\r\n");
    const QByteArray path = temp.path() + "Mit_Leerzeichen.log";
    const Result<tarvolin::ReadFile> log = tarvolin::ReadFile::open(path);
    ASSERT_TRUE(log.ok());
    // The path has 15 characters and the line end 2, which makes 17 bytes.
    EXPECT_EQ(log->size().value(), 17);
    EXPECT_EQ(log->read(3, 4).value(), QByteArray("Ein "));
    // Asks for 10 bytes where only 2 are left and gets those. A read that starts right at the end
    // gives empty bytes and is no failure.
    EXPECT_EQ(log->read(15, 10).value(), QByteArray("\r\n"));
    EXPECT_EQ(log->read(17, 10).value(), QByteArray());
    EXPECT_TRUE(log->isAt(path));
    EXPECT_FALSE(log->isAt(temp.path() + "anders.log"));

    ASSERT_TRUE(::CreateDirectoryW(win::storePath(temp.path() + "Ordner").c_str(), nullptr));
    for (const char *notAFile : { "Ordner" }) {
        const Result<tarvolin::ReadFile> refused = tarvolin::ReadFile::open(temp.path() + notAFile);
        ASSERT_FALSE(refused.ok()) << notAFile;
        // Zero shows that the refusal is the library's own decision and not an error of the
        // system.
        EXPECT_EQ(refused.failure().systemError, 0) << notAFile;
    }
    EXPECT_TRUE(isFileOrFolderAt(path));
    EXPECT_TRUE(isFileOrFolderAt(temp.path() + "Ordner"));
    EXPECT_FALSE(isFileOrFolderAt(temp.path() + "fehlt.log"));
    EXPECT_FALSE(tarvolin::ReadFile::open(temp.path() + "fehlt.log").ok());
}

// A page is read only where it is a file on a disk, never beyond the bound, whatever size the
// store tells: a sparse gigabyte is not read at all.
TEST(WindowsSiteFolder, ReadsOnlyFilesWithinTheBound)
{
    const TempFolder temp;
    temp.makeFile(L"seite.html", "inhalt");
    ASSERT_TRUE(
        ::CreateDirectoryW((win::storePath(temp.path()) + L"ordner.html").c_str(), nullptr));
    const HANDLE large = ::CreateFileW((win::storePath(temp.path()) + L"riesig.html").c_str(),
        GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(large, INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    ::DeviceIoControl(large, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    // 1 << 30 is 1,073,741,824 bytes. Where the store takes the sparse mark, they need hardly any
    // room on the disk.
    end.QuadPart = qint64(1) << 30;
    // The result is kept so that the handle is closed before the ASSERT below; leaving with it
    // open would keep the file, and so the folder, from being removed.
    const bool extended
        = ::SetFilePointerEx(large, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(large);
    ::CloseHandle(large);
    ASSERT_TRUE(extended);

    const Result<SiteFolder> folder = SiteFolder::open(temp.path());
    ASSERT_TRUE(folder.ok());
    const FileInFolder page = folder->read("seite.html", 1 << 20, {});
    EXPECT_EQ(page.outcome, FileInFolder::Outcome::Read);
    EXPECT_EQ(page.bytes, QByteArray("inhalt"));
    // The page has six bytes, so a bound of five is one too small. It must be refused whole, not
    // cut short.
    EXPECT_EQ(folder->read("seite.html", 5, {}).outcome, FileInFolder::Outcome::TooLarge);
    EXPECT_EQ(folder->read("ordner.html", 1 << 20, {}).outcome, FileInFolder::Outcome::NotAFile);
    const FileInFolder tooLarge = folder->read("riesig.html", 1 << 20, {});
    EXPECT_EQ(tooLarge.outcome, FileInFolder::Outcome::TooLarge);
    // The size is told even though the content was not read, so a caller can report it.
    EXPECT_EQ(tooLarge.size, qint64(1) << 30);
    EXPECT_EQ(folder->read("fehlt.html", 1 << 20, {}).outcome, FileInFolder::Outcome::Failed);
    // The last argument is asked whether to stop; a yes ends the read with an outcome of its own.
    EXPECT_EQ(folder->read("seite.html", 1 << 20, [] { return true; }).outcome,
        FileInFolder::Outcome::Stopped);
}

// A page is replaced whole, only while it holds what was read, and never where it has other
// names; nothing is left beside it.
TEST(WindowsSiteFolder, ReplacesAPageWholeOnlyWhereItMay)
{
    const TempFolder temp;
    temp.makeFile(L"seite.html", "alt");
    temp.makeFile(L"doppelt.html", "alt");
    const std::wstring folder = win::storePath(temp.path());
    // Not every store has hard links, so the checks that need one depend on this result.
    const bool linked = ::CreateHardLinkW(
        (folder + L"zweiter.html").c_str(), (folder + L"doppelt.html").c_str(), nullptr);
    const Result<SiteFolder> site = SiteFolder::open(temp.path());
    ASSERT_TRUE(site.ok());
    // The page holds "alt", not the "anders" the caller claims to have read, so it must stay as it
    // is. The next call, which expects "alt", would fail if it had not.
    EXPECT_EQ(
        site->replace("seite.html", "anders", "neu").outcome, FileReplacement::Outcome::Changed);
    QByteArray temporary;
    // The callback learns the temporary file's name from the record, and the good Status it
    // returns lets the replacement go on.
    EXPECT_EQ(site->replace("seite.html", "alt", "neu",
                      [&](const ReplacementRecord &record) {
                          temporary = record.temporary;
                          return Status();
                      })
                  .outcome,
        FileReplacement::Outcome::Replaced);
    EXPECT_EQ(temporary, QByteArray(".tarvolin-neu.seite.html"));
    EXPECT_EQ(temp.content("seite.html"), QByteArray("neu"));
    if (linked) {
        // A swap would part the two names: one would get the new content while zweiter.html kept
        // the old.
        EXPECT_EQ(site->replace("doppelt.html", "alt", "neu").outcome,
            FileReplacement::Outcome::HardLinks);
        EXPECT_EQ(temp.content("doppelt.html"), QByteArray("alt"));
    }
    // The full list shows that no ".tarvolin-neu." file is left, whether the replacement went
    // through or was refused.
    EXPECT_EQ(temp.names(),
        linked ? (std::vector<std::wstring> { L"doppelt.html", L"seite.html", L"zweiter.html" })
               : (std::vector<std::wstring> { L"doppelt.html", L"seite.html" }));
}

// A link that leads out of the site's folder is not read; one that stays inside is.
TEST(WindowsSiteFolder, ALinkOutOfTheFolderIsNotRead)
{
    // A second folder beside the site's own, so the link to it really leads outside.
    const TempFolder outside;
    outside.makeFile(L"geheim.html", "geheim");
    const TempFolder temp;
    temp.makeFile(L"seite.html", "inhalt");
    const std::wstring site = win::storePath(temp.path());
    // Making a symbolic link needs a privilege that many accounts lack; without it there is
    // nothing to test here.
    if (!::CreateSymbolicLinkW((site + L"draussen.html").c_str(),
            (win::storePath(outside.path()) + L"geheim.html").c_str(), 0)
        || !::CreateSymbolicLinkW(
            (site + L"verweis.html").c_str(), (site + L"seite.html").c_str(), 0)) {
        GTEST_SKIP() << "no symbolic link can be made here: " << ::GetLastError();
    }
    // Opens the link as any program would, to learn whether the system follows it at all before
    // the library is judged by it.
    const HANDLE followed = ::CreateFileW((site + L"verweis.html").c_str(), GENERIC_READ,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (followed == INVALID_HANDLE_VALUE) {
        // Wine makes the link, but cannot follow one to a Windows path.
        GTEST_SKIP() << "a symbolic link made here cannot be followed: " << ::GetLastError();
    }
    ::CloseHandle(followed);
    const Result<SiteFolder> folder = SiteFolder::open(temp.path());
    ASSERT_TRUE(folder.ok());
    EXPECT_EQ(
        folder->read("draussen.html", 1 << 20, {}).outcome, FileInFolder::Outcome::LeavesTheFolder);
    EXPECT_EQ(folder->read("verweis.html", 1 << 20, {}).bytes, QByteArray("inhalt"));
}

TEST(WindowsWalkTree, EntersEachFolderOnceAndLeavesHiddenAndSystemFoldersAlone)
{
    const TempFolder temp;
    // CreateDirectoryW makes one level at a time, so "A" must come before "A\innen".
    for (const wchar_t *folder : { L"b", L"A", L"A\\innen", L".versteckt", L"System" }) {
        ASSERT_TRUE(::CreateDirectoryW((win::storePath(temp.path()) + folder).c_str(), nullptr));
    }
    ASSERT_TRUE(::SetFileAttributesW(
        (win::storePath(temp.path()) + L"System").c_str(), FILE_ATTRIBUTE_SYSTEM));
    temp.makeFile(L"Seite.html");
    temp.makeFile(L"A\\innen\\Bild.jpg");
    temp.makeFile(L".tarvolin-notiz");
    std::vector<QByteArray> visited;
    std::vector<QByteArray> left;
    // The first callback runs on entering a folder, the second on leaving it, after all its
    // subfolders. Returning true lets the walk go on.
    const Status walked = walkTree(
        temp.path(),
        [&](const WalkedFolder &folder) {
            visited.push_back(folder.path);
            if (folder.path.isEmpty()) {
                EXPECT_EQ(folder.files, std::vector<QByteArray> { "Seite.html" });
                EXPECT_EQ(folder.folders, (std::vector<QByteArray> { "A", "b" }));
                // Sorted in a copy, so the check does not depend on the order in which these
                // folders are reported.
                std::vector<QByteArray> unentered = folder.unentered;
                std::sort(unentered.begin(), unentered.end());
                EXPECT_EQ(unentered, (std::vector<QByteArray> { ".versteckt", "System" }));
                // A file with a leading dot is not passed over in silence: it is reported apart
                // from the files.
                EXPECT_EQ(folder.others, std::vector<QByteArray> { ".tarvolin-notiz" });
            }
            if (folder.path == "A\\innen\\") {
                EXPECT_EQ(folder.files, std::vector<QByteArray> { "Bild.jpg" });
            }
            EXPECT_FALSE(folder.failure.has_value());
            return true;
        },
        [&](const WalkedFolder &folder) {
            left.push_back(folder.path);
            return true;
        });
    ASSERT_TRUE(walked.ok());
    // Parents come before their children, and "A" before "b". On leaving, the order within a
    // branch turns round and the root comes last.
    EXPECT_EQ(visited, (std::vector<QByteArray> { "", "A\\", "A\\innen\\", "b\\" }));
    EXPECT_EQ(left, (std::vector<QByteArray> { "A\\innen\\", "A\\", "b\\", "" }));
}

// The walk goes into each folder from its parent's handle, and a folder of it renames through
// that handle: a folder moved away while the walk is in it is still the one walked and renamed
// in, where it went.
// The walk holds each folder it is in open and goes on from that handle: a folder moved meanwhile
// is walked on and renamed in where it is now.
TEST(WindowsWalkTree, AFolderMovedWhileTheWalkIsInItIsStillTheOneItWalksAndRenamesIn)
{
    // Only Wine's ntdll exports this function, so finding it tells Wine from Windows.
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
        GTEST_SKIP() << "Wine asks and renames by the path a folder was opened by, not by its "
                        "handle";
    }
    const TempFolder temp;
    ASSERT_TRUE(createFolders(temp.path() + "A\\innen\\").ok());
    temp.makeFile(L"A\\Bild.JPG", "eins");
    temp.makeFile(L"A\\innen\\Text.TXT", "zwei");
    // Keeps a copy of what the walk reported, to be checked once it is over.
    std::optional<WalkedFolder> inner;
    const Status walked = walkTree(temp.path(), [&](const WalkedFolder &folder) {
        if (folder.path == "A\\") {
            // At this moment the walk has listed A but has not yet entered A\innen, so its next
            // step has to work from a folder that has moved.
            EXPECT_TRUE(::MoveFileExW(win::storePath(temp.path() + "A").c_str(),
                win::storePath(temp.path() + "B").c_str(), 0))
                << ::GetLastError();
            // The path given still says A, which no longer exists. Only the handle leads to the
            // folder, now called B, so the rename can succeed through it alone.
            Result<Folder> renaming = Folder::open(folder.handle, temp.path() + folder.path);
            EXPECT_TRUE(renaming.ok());
            if (renaming) {
                EXPECT_TRUE(renaming->rename("Bild.JPG", "Foto.jpg").ok());
            }
        }
        // The walk goes on naming the folder by the path it started with, although it now lies
        // under B.
        if (folder.path == "A\\innen\\") {
            inner = folder;
        }
        return true;
    });
    ASSERT_TRUE(walked.ok());
    ASSERT_TRUE(inner.has_value());
    EXPECT_FALSE(inner->failure.has_value());
    EXPECT_EQ(inner->files, std::vector<QByteArray> { "Text.TXT" });
    EXPECT_EQ(temp.names(), std::vector<std::wstring> { L"B" });
    // Read by its new path, the file shows that the rename took effect in the moved folder.
    EXPECT_EQ(tarvolin::test::contentOf(temp.path() + "B\\Foto.jpg"), QByteArray("eins"));
}

TEST(WindowsStoreProbe, TheStoreIgnoresCaseAndCountsUtf16Units)
{
    const TempFolder temp;
    temp.makeFile(L"Bild.JPG");
    // The index holds what the folder holds, so the probe is told of the one name that is taken.
    NameIndex entries;
    entries.insert("Bild.JPG");
    const Result<StoreTraits> store = probeStore(temp.path(), entries, { "Bild.JPG" });
    ASSERT_TRUE(store.ok());
    EXPECT_EQ(store->ignoresCase, std::optional(true));
    EXPECT_TRUE(store->writable);
    EXPECT_TRUE(store->countsUtf16);
    // "ä" is one UTF-16 unit and the emoji a surrogate pair, which makes 3; in UTF-8 they would be
    // 6 bytes.
    EXPECT_EQ(storedLength("\xc3\xa4\xf0\x9f\x98\x80", *store), 3);
    // The probe must leave the file's spelling alone and add no visible file beside it.
    EXPECT_EQ(listFiles(temp.path()).value(), std::vector<QByteArray> { "Bild.JPG" });
}
