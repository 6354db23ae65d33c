#pragma once

#include "failure.h"
#include "fileidentity.h"
#include "systemhandle.h"

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace tarvolin {

class JournalFile;

// The program's own folder in the user's state folder ($XDG_STATE_HOME/tarvolin/), ending with
// the separator; empty where the user has no state folder. Both the record of unfinished steps
// and the journal of the runs live there, never in the program's folder.
QByteArray programStateFolder();

// Opens the program's state folder, making what is missing of it for this user alone where create
// is set. Another user, or anyone who may write the user's state folder or the program's folder
// in it, could swap or reorder what the program keeps there, so both must belong to this user and
// no one else may write them (a group of the user alone may: the user's own group, which lists
// no one); else a failure at FailureSite::StateFolder, and nothing there is read or written.
// The folder is held open, so that what is opened in it is opened there and nowhere else. None
// on a system that reaches the folder by its path.
Result<SystemHandle> openProgramStateFolder(bool create);
// Whether the state folder and the journals' folder in it are the user's alone, as
// openProgramStateFolder checks them, without making anything: for a message before anything is
// done.
Status checkProgramStateFolder();

// One line of a file in the program's state folder: a kind letter and fields, each field as hex
// so that any byte of a name keeps the line whole. Written before the step it tells of, cut back
// after a step that did not happen; a line without its line end was cut short while it was
// written and is not read.
struct StateLine
{
    char kind = 0;
    std::vector<QByteArray> fields;
};
QByteArray stateLine(char kind, std::initializer_list<QByteArrayView> fields);
std::optional<StateLine> parseStateLine(QByteArrayView line);
// Every whole line of text, up to the first byte 0 (the unwritten rest of a journal).
std::vector<StateLine> parseStateLines(QByteArrayView text);

// The journal of one run: for every rename its folder, old name and new name, each row written
// before the rename and cut back where it fails. A file of its own in the program's state folder,
// made at the first row; at most journalsKept journals are kept, the oldest removed as a new one
// is made. The moment a row is written it is the system's (platform/journalfile.h): a killed
// program loses none of them.
class RunJournal
{
public:
    // mode: what the run does ("klein", "groß", "Leerzeichen", "rückgängig"); undoes: the run an
    // undo undoes, empty for any other run.
    explicit RunJournal(QByteArray mode, QByteArray undoes = {});
    ~RunJournal();
    RunJournal(const RunJournal &) = delete;
    RunJournal &operator=(const RunJournal &) = delete;

    // Writes the row of a rename in folder (ending with the separator) before it happens. Returns
    // where to cut the journal back to; a failure at FailureSite::Journal where the row could not
    // be written.
    // identity: the file's, where the store keeps its numbers.
    Result<qint64> add(QByteArrayView folder, QByteArrayView oldName, QByteArrayView newName,
        const std::optional<FileIdentity> &identity = std::nullopt);
    // Writes the row of a page the run replaces, with its old content, once the file for the new
    // content is made and before anything is written into it. False where the row could not be
    // written: the page must stay.
    bool addPage(const struct JournalPage &page);
    // Whether a journal on this system takes the old content of pages at all: where it does not,
    // no page may be rewritten, since no undo could put it back.
    static bool keepsPages();
    // After the rename failed: its row goes.
    void cutBack(qint64 mark);
    // After the rename failed but moved the file all the same: the row at mark, the last one,
    // gives way to the row of what happened, in its folder, which always fits.
    Result<qint64> rewrite(qint64 mark, QByteArrayView oldName, QByteArrayView newName,
        const std::optional<FileIdentity> &identity = std::nullopt);

    // The journal's name, empty until its first row.
    QByteArray id() const;

    // How much longer a rewritten row may be than the one it replaces, besides the new name in
    // full.
    static constexpr qsizetype rowSlack = 64;

private:
    // Makes the journal's file with its first line, where it is not made yet.
    Status start();
    Result<qint64> addRow(QByteArrayView oldName, QByteArrayView newName,
        const std::optional<FileIdentity> &identity, qint64 slack);

    QByteArray m_mode;
    QByteArray m_undoes;
    std::unique_ptr<JournalFile> m_file;
    QByteArray m_folder; // of the rows that follow
    quint64 m_device = 0; // of the rows that follow, as the journal names it
    qsizetype m_rows = 0; // of renames and pages
    // Why the journal could not be made, once it was tried.
    std::optional<Failure> m_failure;
};

inline constexpr int journalsKept = 50;
// What the journals kept before a new run's may take together; the newest is kept however large.
inline constexpr qint64 journalsKeptBytes = qint64(64) << 20;

// A rename as a journal holds it.
struct JournalRow
{
    QByteArray folder; // absolute, ending with the separator
    QByteArray oldName;
    QByteArray newName;
    // The file's at the rename; none where its store makes its numbers up anew (FAT, exFAT, FUSE
    // volumes), and in the rows of journals written before rows carried it.
    std::optional<FileIdentity> identity;
};

// A page a run rewrote, as a journal holds it.
struct JournalPage
{
    QByteArray folder; // absolute, ending with the separator
    QByteArray name; // the page's name there when it was rewritten
    QByteArray temporary; // the name the new content had beside it until it took the page's place
    QByteArray newHash; // SHA-256 of the content the run gave the page
    qint64 newSize = 0; // its size
    QByteArray oldContent;
    // qCompress(oldContent), where the writer made it already (on a thread of its own); else
    // addPage makes it.
    QByteArray oldCompressed;
    // The page's number on its store before and after it was rewritten (a file of its own took
    // its place), zero where the store tells none or the row is of the first form: the renames
    // of the same run know the page by the first.
    FileIdentity oldIdentity;
    FileIdentity newIdentity;
};

// A run as its journal tells it. The names of its rows lie one after another in one buffer, and
// each folder is held once, as its name in the folder it lies in: what a run costs to hold grows
// with its journal, not with the paths of its rows, however deep its tree.
class JournalRun
{
public:
    QByteArray id;
    QByteArray date; // YYYY-MM-DD, local time
    QByteArray time; // HH:MM:SS
    QByteArray mode;
    QByteArray undoes;
    std::vector<JournalPage> pages; // in the order they were rewritten, after the renames
    qsizetype implausible = 0; // rows left out: not a rename a run could have made

    // The rows of the renames, in their order.
    qsizetype size() const { return qsizetype(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    JournalRow row(qsizetype k) const;
    std::vector<JournalRow> rows() const;
    QByteArray folderOf(qsizetype k) const;
    // How many folders the rows were renamed in, and the outermost of them (a tree's own
    // folder); empty without rows.
    qsizetype folderCount() const;
    QByteArray outermostFolder() const;
    // Whether a row was renamed in folder.
    bool renamedIn(QByteArrayView folder) const;

    // For the reader of a journal: the folder of the rows that follow, named whole or from the
    // one before (how many folders up, then the names down). A folder that is not plausible (not
    // absolute, a "." or ".." or empty name in it, more folders up than there are) makes the rows
    // in it implausible.
    void enterFolder(QByteArrayView folder);
    void enterFolderFrom(qsizetype up, std::span<const QByteArrayView> names);
    // Kept only where plausible: in a plausible folder, plain names that differ.
    void addRow(QByteArrayView oldName, QByteArrayView newName,
        const std::optional<FileIdentity> &identity);

private:
    struct FolderEntry
    {
        qint32 parent; // -1 for a root, whose name is the root itself ("/", "C:" and its separator)
        qint32 depth;
        qsizetype nameAt; // in m_names
        qsizetype nameSize;
        qsizetype pathSize; // of the whole path, its separators included
    };
    struct Row
    {
        qsizetype at; // the old name in m_names, the new one right behind it
        qint32 oldSize;
        qint32 newSize;
        qint32 folder;
        bool identified;
        FileIdentity identity;
    };
    qint32 knownEntry(qint32 parent, QByteArrayView name) const;
    qint32 entry(qint32 parent, QByteArrayView name);
    QByteArray pathOf(qint32 folder) const;

    QByteArray m_names;
    std::vector<FolderEntry> m_folders;
    // The folders by the hash of the folder they lie in and their name, so that a folder entered
    // again is the same one.
    std::unordered_multimap<size_t, qint32> m_byName;
    std::vector<Row> m_rows;
    qint32 m_folder = -1; // of the rows that follow; -1 where none is plausible
    // The last path asked for: the rows of one folder follow each other.
    mutable qint32 m_shownFolder = -1;
    mutable QByteArray m_shownPath;
};

// The journals kept, newest first, each with its rows; journals that cannot be trusted are left
// out (see readJournal).
std::vector<JournalRun> recentRuns();

// Reads one journal. Only a regular file itself (no link) of this user's that no one else may
// write is read, else a failure of the reason Untrusted; rows are kept only where plausible: an
// absolute folder without "." or ".." folders and plain names.
Result<JournalRun> readJournal(const QByteArray &id);

} // namespace tarvolin
