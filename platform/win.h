#pragma once

#include "failure.h"
#include "systemhandle.h"

#include <QByteArray>
#include <QByteArrayView>

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the Windows side of the platform layer shares.
namespace tarvolin::win {

// Names and paths are carried as WTF-8: UTF-8 extended to the lone surrogates that NTFS and FAT
// also hold, so that every sequence of UTF-16 units the store has comes back unchanged.
QByteArray fromWide(std::wstring_view wide);
// Whether bytes are WTF-8 as fromWide writes it.
bool isWtf8(QByteArrayView bytes);
// The UTF-16 units of WTF-8 bytes; a byte that is not WTF-8 becomes U+FFFD.
std::wstring toWide(QByteArrayView bytes);

// The path as Win32 hands it to the store unchanged, "\\?\C:\..." or "\\?\UNC\server\...": no
// trailing dot or blank cut off, no device name such as NUL taken for the device, no limit of
// MAX_PATH. Only for absolute paths; others are returned as they are.
std::wstring storePath(QByteArrayView path);

// Whether the store path names a drive's root ("\\?\C:\").
bool isRootPath(const std::wstring &path);

// The length of the root of a full path: "C:\" or "\\server\share\"; 0 for any other path.
qsizetype fullRootLength(QByteArrayView path);

// The folder at the full path as the store names it, ending with the separator: each name in the
// spelling the store keeps (it ignores letter case), the drive's letter upper case, and where a
// link or junction lies on the way, the folder it leads to. Fails where a folder on the way is
// not there.
Result<QByteArray> finalFolder(const QByteArray &path);

Failure failureFromError(DWORD error);
Failure lastFailure();

// Whether a reparse point of this tag leads elsewhere: a symbolic link or a junction (a mount
// point). Every other one (a cloud drive's placeholder, a deduplicated file) is the file or folder
// it stands for.
bool isLinkTag(DWORD tag);
// Whether the entry these find data tell of is such a link.
bool isLink(const WIN32_FIND_DATAW &data);
// Whether the file open at handle, opened with FILE_FLAG_OPEN_REPARSE_POINT, is such a link.
bool isLink(HANDLE handle);
// Whether the entry at the store path itself is such a link; nothing where there is none. A
// drive's root is none.
std::optional<bool> isLinkAt(const std::wstring &storePath);

// Opens the entry name of the folder open at folder, relative to that handle as the walk and a
// folder of it go: never through a path that could have come to lead elsewhere since. A link or
// junction is opened itself, never followed. folderOnly: only where it is a folder.
Result<SystemHandle> openIn(
    HANDLE folder, QByteArrayView name, ACCESS_MASK access, bool folderOnly);
// Gives the entry open at file (with DELETE access) the name name in the folder open at folder;
// never replaces another entry (AlreadyExists).
Status renameIn(HANDLE file, HANDLE folder, QByteArrayView name);
// The name the entry open at handle has now: the last of its path.
QByteArray currentName(HANDLE handle);
// Each entry of the folder open at folder (with FILE_LIST_DIRECTORY), "." and ".." left out,
// with its attributes and, where it is a reparse point, its tag.
Status forEachEntryIn(
    HANDLE folder, const std::function<void(QByteArray name, DWORD attributes, DWORD tag)> &f);

// Who may change a file or a folder, by its security descriptor: what the owner check of the
// log, the journal and the record reads where Linux reads the owner and the mode.
enum class Ownership {
    UsersAlone, // owned by this user, and none but the user, the system and the administrators
                // may change it
    Others, // another owns it, or may change it (for a folder: put, take away or rename its
            // entries)
    Unknown, // the volume keeps no access lists (FAT, exFAT), or the descriptor cannot be read
};
// handle: opened with READ_CONTROL.
Ownership ownershipOf(HANDLE handle, bool isFolder);
// Of the entry at path itself, a link or junction not followed.
Ownership ownershipAt(const QByteArray &path, bool isFolder);

// The security attributes of a file made for this user alone (and the system), whatever the
// folder would hand down to it; none where they cannot be made.
class PrivateFile
{
public:
    PrivateFile();
    PrivateFile(const PrivateFile &) = delete;
    PrivateFile &operator=(const PrivateFile &) = delete;

    SECURITY_ATTRIBUTES *attributes();

private:
    std::vector<BYTE> m_acl;
    SECURITY_DESCRIPTOR m_descriptor {};
    SECURITY_ATTRIBUTES m_attributes {};
};

// Owns a handle of FindFirstFileW.
class FindHandle
{
public:
    explicit FindHandle(HANDLE handle)
        : m_handle(handle)
    { }
    ~FindHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE) {
            ::FindClose(m_handle);
        }
    }
    FindHandle(const FindHandle &) = delete;
    FindHandle &operator=(const FindHandle &) = delete;
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

} // namespace tarvolin::win
