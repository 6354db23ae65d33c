#pragma once

#include "entrynumbers.h"
#include "failure.h"
#include "fileidentity.h"
#include "nameindex.h"
#include "storetraits.h"
#include "systemhandle.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tarvolin {

// The folder of the program's own executable (symbolic links resolved), ending with exactly one
// separator.
Result<QByteArray> programFolder();

// Whether an ordinary file exists at path. Hidden files count as absent.
bool fileExists(const QByteArray &path);

// Whether this user may create and change files in folder (permissions, read-only mounts).
bool canWriteIn(const QByteArray &folder);

// Whether the owner check that the log's opening makes where others may write can be made for
// files in folder: not on a Windows volume that keeps no access lists (FAT, exFAT), where anyone
// may change any file and no file has an owner; on Linux always.
bool ownersKnownIn(const QByteArray &folder);

// Whether folder belongs to the system's installed software (/usr and below), which a running
// program never writes into, whoever runs it.
bool isSystemSoftwareFolder(QByteArrayView folder);

// The user's folder for data a program keeps between runs, such as logs ($XDG_STATE_HOME, by
// default ~/.local/state/), ending with the separator. Empty when it has no place.
QByteArray userStateFolder();
// That folder as a help text names it to a person: "~/.local/state", "%LOCALAPPDATA%"; and the
// variable that puts it elsewhere, where the name is not the variable itself: "$XDG_STATE_HOME".
QString userStateFolderInText();
QString userStateFolderVariable();

// Creates folder and the folders above it that are missing, for this user alone.
Status createFolders(const QByteArray &folder);

// Tells cheaply whether a path may have come to name another file, by what the system signals
// of the folders that hold it. A stat of the path costs a third of a rename on tmpfs; while
// nothing was signalled to the watching thread, nothing is asked of the system. Given up at
// once: a watch of this kind costs no wait when it goes, also at the program's end.
class PathWatch
{
public:
    PathWatch() = default;
    PathWatch(const PathWatch &) = delete;
    PathWatch &operator=(const PathWatch &) = delete;

    // Watches path from now on, instead of the path before.
    void watch(const QByteArray &path, bool followsLinks);
    // False once something may have happened to the file or its name since the last call, and
    // wherever the system gives no watch.
    bool nothingHappened();
    // Gives the watch up, until the next watch().
    void release()
    {
        m_folder = {};
        m_above = {};
        m_target = {};
        m_watching = false;
    }

private:
    // The name's folder, the folder above it, and where path is a link that is followed, the
    // folder of the file it leads to.
    SystemHandle m_folder;
    SystemHandle m_above;
    SystemHandle m_target;
    bool m_watching = false;
    // The thread the changes are signalled to, and how many signals had come at the last call;
    // until the first call, none counts.
    std::thread::id m_thread;
    std::optional<unsigned> m_signalsAtLook;
};

// A text file opened for writing at its end; closed when the object goes.
class AppendFile
{
public:
    // Opens path for appending, creating it empty when missing. Anything but a regular file (a
    // FIFO, a folder, a device) is refused at once, without waiting for a reader (NotAFile).
    // Where anyone but the user may write the folder that holds it, a symbolic link at path is
    // refused too (another user could point it at one of this user's files), and so is a file
    // that belongs to another user (who could read the rows) or that others may write
    // (Untrusted); a file made there is for its owner alone. With a watch, isStillAt looks the path
    // up only once something happened.
    static Result<AppendFile> open(const QByteArray &path, PathWatch *watch = nullptr);

    AppendFile(AppendFile &&other) noexcept = default;
    AppendFile &operator=(AppendFile &&other) noexcept = default;
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    // The file's last count bytes, fewer where it is shorter.
    Result<QByteArray> lastBytes(qsizetype count) const;
    // Whether path, the path it was opened under, still names this open file: it was not
    // deleted, replaced or moved away.
    bool isStillAt(const QByteArray &path);
    // Writes the bytes whole at the end of the file, or not at all: when the system takes only
    // part of them, the file is cut back to its length before.
    Status append(QByteArrayView bytes);
    // Cuts off what the last append wrote, where the file still ends with it: nothing another
    // program appended behind it is lost. A file that this open made and that is empty again
    // is removed.
    Status takeBackLast();
    // Closes the file, reporting what the system says about data still unwritten.
    Status close();

private:
    AppendFile(SystemHandle file, bool followsLinks);

    SystemHandle m_fd;
    QByteArray m_path;
    bool m_created = false;
    bool m_followsLinks = true;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    PathWatch *m_watch = nullptr;
    // Whether the path was found to name the file since the watch began.
    bool m_seenAtPath = false;
    // How much the last append wrote; -1 where nothing is to take back.
    qint64 m_lastSize = -1;
};

// The moments between two steps of one rename, where another program may act on the folder.
enum class RenameMoment {
    PlaceholderMade, // an empty file reserves the new name; the rename over it comes next
    TemporaryNamed, // a change of letter case gave the file its interrupted name; the second
                    // step comes next
    RowWritten, // the journal holds the rename's row; the rename comes next
};
// Called at each such moment with the name the next step gives the file; for the tests, which
// save a file of another program at exactly that moment. An empty function: no call.
void setRenameMomentHook(std::function<void(RenameMoment, const QByteArray &)> hook);

// What renames cut short (a kill, a crash, a medium pulled) left in a folder, as the record that
// the program keeps of its own unfinished steps shows them: only what it made itself. The record
// is a small file in the user's state folder, written before each such step and cleared after.
struct LeftOvers
{
    // Empty files that reserved a name for a rename that never came: removed.
    std::vector<QByteArray> placeholders;
    // Files under an interrupted name (Folder::interruptedName): given the name they were to
    // become.
    std::vector<QByteArray> interrupted;
};
// The left-overs of folder that are still on the disk; changes nothing.
LeftOvers leftOversIn(const QByteArray &folder);
// Tidies folder's left-overs (Folder::tidyLeftOvers) before it is listed, for whoever shows or
// renames its files; where the folder cannot be opened, they stay as they are.
void tidyLeftOversIn(const QByteArray &folder);

class RunJournal;
class UnfinishedRecord;

// One folder opened for renaming its files. Where a rename needs the folder's entries they are
// read once and then kept in step with the renames made through this object, so that later
// checks cost only a lookup.
class Folder
{
public:
    static Result<Folder> open(const QByteArray &path);
    // The folder that handle is open on (as the walk opened it), named path (absolute, ending with
    // the separator) in the journal and the record: every step goes through the handle, never
    // through the path (on Windows the renames and the files' numbers; the tidying of what a
    // cut-short rename left goes by the path there). The handle stays the caller's. Where the
    // walk gave no handle, the folder is opened by its path.
    static Result<Folder> open(SystemHandle::Value handle, QByteArray path);
    // The folder at path (absolute, ending with the separator), reached one folder at a time
    // from the root, or from inside where path lies below it, never through a symbolic link: a
    // folder that was replaced by a link is not reached (a failure with ELOOP).
    static Result<Folder> openWithoutLinks(const QByteArray &path, const Folder *inside = nullptr);

    ~Folder();
    Folder(Folder &&other) noexcept;
    Folder &operator=(Folder &&other) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    // Renames the entry oldName to newName inside this folder. Never replaces another entry, on
    // any store: a taken name fails with AlreadyExists. On a store that ignores letter case a
    // change of letter case alone still takes effect. Equal names succeed without touching the
    // file. Where a change of letter case fails at its second step, the file goes back under
    // oldName; where even that fails, nowNamed (if given) gets the name the file has now.
    Status rename(
        const QByteArray &oldName, const QByteArray &newName, QByteArray *nowNamed = nullptr);

    // A change of letter case alone takes two renames on a store that ignores case; between them
    // the file has this name, which says what it is to become, so that a run cut short there can
    // be finished from the disk alone.
    static QByteArray interruptedName(const QByteArray &newName);
    // The name a file under an interrupted name was to become, empty for any other name.
    static QByteArray nameAfterInterruption(const QByteArray &name);
    // Gives the file under an interrupted name the name it was to become. Where another file has
    // taken that name since, the file gets the interrupted name without its leading dot, so that
    // it is at least in sight. Returns the name the file has now.
    Result<QByteArray> finishInterrupted(const QByteArray &interrupted);

    // From now on every rename through this object writes its row into journal before it
    // happens, and takes it back where it fails; null: no journal.
    void setJournal(RunJournal *journal) { m_journal = journal; }
    // This folder as the journal names it: absolute, every symbolic link resolved, ending with
    // the separator.
    const QByteArray &path() const { return m_path; }

    // The folder as the system holds it open; for what looks at the folder through it.
    SystemHandle::Value handle() const { return m_fd.get(); }
    // What the renames through this object learnt of the store by trying; a look through the
    // folder (probeStore) adds what looking tells.
    const StoreTraits &store() const { return m_store; }

    // The names of all the folder's entries but "." and "..", sorted by their bytes.
    Result<std::vector<QByteArray>> entryNames() const;
    // Whether the folder's entry name is a regular file or a folder itself, not a link to one.
    bool isFileOrFolder(const QByteArray &name) const;
    // Which file the entry name was when this object first asked, where the store keeps its
    // numbers for good (not FUSE stores, FAT or exFAT, which make them up anew): the folder's
    // entries are read for it once. A run asks for each file once, before its rename.
    std::optional<FileIdentity> identityOf(const QByteArray &name);

    // This folder's left-overs that are still on the disk, as the record names them (leftOversIn);
    // changes nothing.
    LeftOvers leftOvers() const;
    // What the tidying did: the placeholders it removed, and for each interrupted name it
    // finished the name the file has now.
    struct Tidied
    {
        std::vector<QByteArray> removed;
        std::vector<std::pair<QByteArray, QByteArray>> finished;

        bool empty() const { return removed.empty() && finished.empty(); }
    };
    // Removes this folder's recorded placeholders and finishes its recorded interrupted names
    // (leftOvers): only what the record names, nothing that merely looks like it.
    Tidied tidyLeftOvers();

private:
    Folder(SystemHandle folder, QByteArray path);

    Status readEntries();
    // The rename itself, as the system makes it; Folder::rename writes its row around it.
    Status renameUnjournaled(
        const QByteArray &oldName, const QByteArray &newName, QByteArray *nowNamed);
    Status renameNoReplace(const QByteArray &from, const QByteArray &to);
    // Windows: the spelling the store keeps for the entry name finds; empty where it finds none.
    QByteArray spellingOf(const QByteArray &name) const;
    Status checkedRename(const QByteArray &from, const QByteArray &to);
    // POSIX: the rename after a look that finds the name free, where no placeholder can be made.
    Status renameAfterLook(const QByteArray &from, const QByteArray &to);
    Status renameThroughTemporary(
        const QByteArray &oldName, const QByteArray &newName, QByteArray *nowNamed);

    SystemHandle m_fd;
    QByteArray m_path; // ending with the separator
    std::unique_ptr<UnfinishedRecord> m_record;
    RunJournal *m_journal = nullptr;
    NameIndex m_entries;
    bool m_entriesRead = false;
    // What the store turned out to support; learnt at the first rename that needs it.
    StoreTraits m_store;
    // The entries' numbers on the folder's device, where the store keeps them; read once.
    bool m_numbersRead = false;
    quint64 m_device = 0;
    EntryNumbers m_numbers;
};

// A file opened for reading by parts, by the rules AppendFile::open applies to the log: never
// waiting, a regular file only (else NotAFile), and where others may write the folder, no
// symbolic link and only a file of this user's that no one else may write (else Untrusted).
class ReadFile
{
public:
    static Result<ReadFile> open(const QByteArray &path);

    // The file's size now.
    Result<qint64> size() const;
    // Up to count bytes from offset on; fewer at the file's end.
    Result<QByteArray> read(qint64 offset, qsizetype count) const;
    // Whether path, not followed where it is a symbolic link, names this very file.
    bool isAt(const QByteArray &path) const;

private:
    ReadFile() = default;

    SystemHandle m_fd;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};

// Whether path names a regular file or a folder itself, not a symbolic link to one.
bool isFileOrFolderAt(const QByteArray &path);

} // namespace tarvolin
