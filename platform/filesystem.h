#pragma once

#include "failure.h"
#include "nameindex.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tarvolin {

// The folder of the program's own executable (symbolic links resolved), ending with exactly one
// separator.
Result<QByteArray> programFolder();

// Whether an ordinary file exists at path. Hidden files count as absent.
bool fileExists(const QByteArray &path);

// A text file opened for writing at its end; closed when the object goes.
class AppendFile
{
public:
    // Opens path for appending, creating it empty when missing.
    static Result<AppendFile> open(const QByteArray &path);

    AppendFile(AppendFile &&other) noexcept;
    AppendFile &operator=(AppendFile &&other) noexcept;
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;
    ~AppendFile();

    // Writes the bytes whole at the end of the file.
    Status write(QByteArrayView bytes);
    // Closes the file, reporting what the system says about data still unwritten.
    Status close();

private:
    explicit AppendFile(int fd)
        : m_fd(fd)
    { }
    int m_fd = -1;
};

// One folder opened for renaming its files. Where a rename needs the folder's entries they are
// read once and then kept in step with the renames made through this object, so that later
// checks cost only a lookup.
class Folder
{
public:
    static Result<Folder> open(const QByteArray &path);

    Folder(Folder &&other) noexcept;
    Folder &operator=(Folder &&other) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    ~Folder();

    // Renames the entry oldName to newName inside this folder. Never replaces another entry, on
    // any store: a taken name fails with AlreadyExists. On a store that ignores letter case a
    // change of letter case alone still takes effect. Equal names succeed without touching the
    // file.
    Status rename(const QByteArray &oldName, const QByteArray &newName);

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

private:
    explicit Folder(int fd)
        : m_fd(fd)
    { }

    Status readEntries();

    Status renameNoReplace(const QByteArray &from, const QByteArray &to);
    Status checkedRename(const QByteArray &from, const QByteArray &to);
    Status renameThroughTemporary(const QByteArray &oldName, const QByteArray &newName);

    int m_fd = -1;
    NameIndex m_entries;
    bool m_entriesRead = false;
    // What the store turned out to support; learnt at the first rename that needs it.
    bool m_canRenameNoReplace = true;
    bool m_canLink = true;
    // The kernel still looks at the name for RENAME_NOREPLACE before the store refuses the flag.
    bool m_kernelChecksNoReplace = false;
};

} // namespace tarvolin
