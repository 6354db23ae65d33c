#include "failure.h"

#include <cerrno>

namespace tarvolin {

// The C library's errors; the Win32 calls report theirs through win::failureFromError.
FailureKind failureKindFromErrno(int err)
{
    switch (err) {
    case EEXIST:
    case ENOTEMPTY:
        return FailureKind::AlreadyExists;
    case ENXIO:
    case ENODEV:
    case EIO:
        return FailureKind::DeviceUnavailable;
    default:
        return FailureKind::Other;
    }
}

Failure failureFromErrno(int err)
{
    return Failure { failureKindFromErrno(err), err };
}

} // namespace tarvolin
