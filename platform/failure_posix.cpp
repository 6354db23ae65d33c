#include "failure.h"

#include "posix.h"

#include <cerrno>

namespace tarvolin {

FailureKind failureKindFromErrno(int err)
{
    switch (err) {
    case EEXIST:
    case ENOTEMPTY:
        return FailureKind::AlreadyExists;
    case ENOMEDIUM: // no medium in the drive
    case ENXIO: // device gone
    case ENODEV:
    case EIO: // medium pulled while in use
    case ENOTCONN: // a FUSE volume whose daemon has ended
    case ESTALE: // a network volume that went away
        return FailureKind::DeviceUnavailable;
    default:
        return FailureKind::Other;
    }
}

Failure failureFromErrno(int err)
{
    return Failure { failureKindFromErrno(err), err };
}

FailureReason reasonOfSystemError(int systemError)
{
    switch (systemError) {
    case ENOENT:
        return FailureReason::NotFound;
    case EACCES:
    case EPERM:
        return FailureReason::AccessDenied;
    case EBUSY:
    case ETXTBSY:
        return FailureReason::InUse;
    case EROFS:
        return FailureReason::ReadOnly;
    case ENOSPC:
    case EDQUOT:
        return FailureReason::DiskFull;
    case ENAMETOOLONG:
        return FailureReason::NameTooLong;
    case EINVAL:
    case EILSEQ:
        return FailureReason::NameNotAllowed;
    case ENOTDIR:
        return FailureReason::NotAFolder;
    case EISDIR:
        return FailureReason::IsAFolder;
    case ELOOP:
        return FailureReason::TooManyLinks;
    case EMFILE:
    case ENFILE:
        return FailureReason::TooDeep;
    case EXDEV:
        return FailureReason::OtherFileSystem;
    default:
        return FailureReason::Unknown;
    }
}

QString systemErrorText(int)
{
    // The C library's words are English, in a German window: the number alone.
    return QString();
}

} // namespace tarvolin
