#pragma once

#include "failure.h"
#include "stoprequest.h"
#include "systemhandle.h"

#include <QByteArray>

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

// A folder opened once, below which files are read without ever leaving it: the folder of a web
// site, whose pages may be links to anywhere. Closed when the object goes.
class SiteFolder
{
public:
    static Result<SiteFolder> open(const QByteArray &path);

    // The file at relativePath ("galerie/seite.html", the system's separator between the names).
    // A symbolic link on the way is followed only where it stays below this folder and on its
    // store, so a link to /proc/self/pagemap or to a private file elsewhere is never read; a
    // FIFO is not waited for. Never more than maxSize bytes are read or made room for, whatever
    // size the store reports (a sparse file may claim a terabyte). stop is asked between parts.
    FileInFolder read(
        const QByteArray &relativePath, qint64 maxSize, const StopRequest &stop) const;

private:
    SiteFolder() = default;

    // The content of a file opened for reading, by readSome (up to count bytes into a buffer, 0
    // at its end), whose store tells sizeTold.
    using ReadSome = std::function<Result<qint64>(char *buffer, qint64 count)>;
    static FileInFolder readAll(
        const ReadSome &readSome, qint64 sizeTold, qint64 maxSize, const StopRequest &stop);

    SystemHandle m_handle;
    QByteArray m_path; // ending with the separator
    // Where the store's path of each file read must begin (Windows, which has no lookup that
    // stays below a folder); the volume it must be on.
    QByteArray m_finalPath;
    quint64 m_volume = 0;
};

} // namespace tarvolin
