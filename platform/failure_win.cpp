/*
 * Sorts Win32 error codes into the program's reasons and fetches Windows' own sentence for a code.
 * The two functions share no state, so a code that comes out as Unknown may still have a text.
 */
#include "failure.h"

#include "win.h"

namespace tarvolin {

// Win32's error codes, which a Linux error number must never be mistaken for.
FailureReason reasonOfSystemError(int systemError)
{
    switch (DWORD(systemError)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return FailureReason::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_NETWORK_ACCESS_DENIED:
        return FailureReason::AccessDenied;
    case ERROR_SHARING_VIOLATION: // held open without sharing its deletion
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return FailureReason::InUse;
    case ERROR_WRITE_PROTECT:
        return FailureReason::ReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FailureReason::DiskFull;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return FailureReason::NameTooLong;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return FailureReason::NameNotAllowed;
    case ERROR_DIRECTORY:
        return FailureReason::NotAFolder;
    case ERROR_CANT_RESOLVE_FILENAME:
        return FailureReason::TooManyLinks;
    case ERROR_TOO_MANY_OPEN_FILES:
        return FailureReason::TooDeep;
    case ERROR_NOT_SAME_DEVICE:
        return FailureReason::OtherFileSystem;
    default:
        return FailureReason::Unknown;
    }
}

QString systemErrorText(int systemError)
{
    wchar_t *text = nullptr;
    // The system allocates the buffer and writes its address into text, hence the cast of a
    // pointer to the pointer. Placeholders such as %1 stay as they are, since no arguments are
    // passed.
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(systemError), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // Copied before the buffer is freed; where the call fails, text is still null, which LocalFree
    // accepts. Trimming drops the closing line break first, so the loop below finds the full stop
    // at the end.
    QString said = n > 0 ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    ::LocalFree(text);
    while (said.endsWith(u'.')) {
        said.chop(1);
    }
    return said;
}

} // namespace tarvolin
