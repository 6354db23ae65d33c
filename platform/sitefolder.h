#pragma once

#include "failure.h"
#include "fileidentity.h"
#include "stoprequest.h"
#include "systemhandle.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

namespace tarvolin {

// What reading a file below a SiteFolder gave.
struct FileInFolder
{
    enum class Outcome : unsigned char {
        Read,
        TooLarge, // larger than the most asked for: nothing is read
        LeavesTheFolder, // a symbolic link that leads out of the folder or onto another store
        NotAFile, // a FIFO, a device, a folder
        Failed, // the system refused it
        Stopped, // given up when asked to
    };
    Outcome outcome = Outcome::Read;
    QByteArray bytes; // Read: the whole content
    qint64 size = 0; // TooLarge: the size the store reports, or how much came before it stopped
    Failure failure; // Failed
};

// What replacing a file below a SiteFolder gave.
struct FileReplacement
{
    enum class Outcome : unsigned char {
        Replaced,
        Changed, // it no longer holds the bytes it was read with: left as it is
        Link, // a symbolic link, or reached through one: never written through
        HardLinks, // the file has other names, which would keep the old content or get the new
        NotAFile,
        LeavesTheFolder, // reached through another store or mount
        Failed, // the system refused it (a full store, a read-only one): left as it is
    };
    Outcome outcome = Outcome::Replaced;
    Failure failure; // Failed
};

// The moments of a replacement where the program may be killed; the page is whole at each.
enum class ReplaceMoment {
    Recorded, // the file for the new content is made beside the page, empty, and recorded
    TemporaryWritten, // the new content is in that file, on the disk
    Swapped, // the page holds the new content; the old one is under the temporary name
};
// Called at each such moment with the page's path below the folder; for the tests, which kill
// the program at exactly that moment. An empty function: no call.
void setReplaceMomentHook(std::function<void(ReplaceMoment, const QByteArray &)> hook);

// The name a replacement gives the new content until it takes the page's place: hidden, so that
// no listing shows it; where taken, the next of its form.
QByteArray temporaryNameFor(const QByteArray &name, int attempt);

// What the record of a replacement is told, once the file for the new content is made beside
// the file it is to replace: that file's name, and the numbers of both files on their store,
// the new one being the file's once it is replaced (zero where the system tells none).
struct ReplacementRecord
{
    QByteArray temporary;
    FileIdentity file;
    FileIdentity replacement;
};
using RecordReplacement = std::function<Status(const ReplacementRecord &)>;

// A replacement begun (SiteFolder::beginReplace): the new content is in a file of its own
// beside the file it is to replace, recorded, its writing to the disk started; nothing else is
// done. Dropped without SiteFolder::finishReplace, that file stays where it is.
class PendingReplacement
{
public:
    PendingReplacement(PendingReplacement &&) noexcept = default;
    PendingReplacement &operator=(PendingReplacement &&) noexcept = default;

    const QByteArray &temporary() const { return m_temporary; }

private:
    friend class SiteFolder;
    PendingReplacement() = default;

    SystemHandle m_folder; // the file's folder, where the system reaches files through one
    SystemHandle m_file; // the new content's file, where it is kept open until it is flushed
    QByteArray m_path; // of the file, below the SiteFolder, with the system's separators
    QByteArray m_name;
    QByteArray m_temporary;
    quint64 m_fileId = 0; // the file's number on its store, where the system tells it
    std::optional<Status> m_flushed; // once flushReplace has flushed it: how that went
    QByteArray m_expected; // what the file held when the replacement began
};

// What beginning a replacement gave: the replacement under way, or why the file is left.
struct BegunReplacement
{
    std::optional<PendingReplacement> pending;
    FileReplacement refusal; // without pending
};

// A folder opened once, below which files are read without ever leaving it: the folder of a web
// site, whose pages may be links to anywhere. Closed when the object goes.
class SiteFolder
{
public:
    static Result<SiteFolder> open(const QByteArray &path);

    // The file at relativePath ("galerie/seite.html", "/" or the system's separator between the
    // names).
    // A symbolic link on the way is followed only where it stays below this folder and on its
    // store, so a link to /proc/self/pagemap or to a private file elsewhere is never read; a
    // FIFO is not waited for. Never more than maxSize bytes are read or made room for, whatever
    // size the store reports (a sparse file may claim a terabyte). stop is asked between parts.
    FileInFolder read(
        const QByteArray &relativePath, qint64 maxSize, const StopRequest &stop) const;

    // Replaces the file at relativePath with replacement, whole or not at all, and only while it
    // holds exactly expected: the new content goes into a file of its own in the same folder,
    // with the file's mode, owner and group, is flushed to the disk, and takes the file's place
    // in one rename; where that is an exchange, the old content is checked once more after it
    // and put back where it changed in between. A file that is a link or reached through one,
    // that has other names, or that lies on another mount is not written. record is told of the
    // temporary once that file is made, empty, before anything is written into it: a failure it
    // returns leaves the file as it is.
    FileReplacement replace(const QByteArray &relativePath, QByteArrayView expected,
        QByteArrayView replacement, const RecordReplacement &record = {}) const;
    // replace in two halves, so that many files can be written before any is flushed, which
    // costs a flush of the store's journal for each where it comes right after the writing.
    // The first half checks the file and writes the new content beside it, recorded first.
    BegunReplacement beginReplace(const QByteArray &relativePath, const QByteArray &expected,
        QByteArrayView replacement, const RecordReplacement &record = {}) const;
    // The second half: flushes the new content and puts it in the file's place while the file
    // holds what it held when the replacement began.
    FileReplacement finishReplace(PendingReplacement pending) const;
    // Flushes the new content of pending ahead of finishReplace: a group of files flushed one
    // after the other costs one flush of the store's journal, where a rename between two flushes
    // would make each cost its own.
    static void flushReplace(PendingReplacement &pending);
    // Whether replace would write the file at relativePath: Replaced where it may (its content is
    // not looked at), else why not, writing nothing.
    FileReplacement check(const QByteArray &relativePath) const;
    // Removes the entry at relativePath itself (a link, not what it leads to), reached without
    // following any link.
    Status remove(const QByteArray &relativePath) const;

private:
    SiteFolder() = default;

    // The content of a file opened for reading, by readSome (up to count bytes into a buffer, 0
    // at its end), whose store tells sizeTold.
    using ReadSome = std::function<Result<qint64>(char *buffer, qint64 count)>;
    static FileInFolder readAll(
        const ReadSome &readSome, qint64 sizeTold, qint64 maxSize, const StopRequest &stop);
    // Tells setReplaceMomentHook's hook.
    static void moment(ReplaceMoment moment, const QByteArray &path);

    SystemHandle m_handle;
    QByteArray m_path; // ending with the separator
    // Where the store's path of each file read must begin (Windows, which has no lookup that
    // stays below a folder); the volume it must be on.
    QByteArray m_finalPath;
    quint64 m_volume = 0;
};

} // namespace tarvolin
