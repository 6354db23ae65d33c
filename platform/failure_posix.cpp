#include "failure.h"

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

} // namespace tarvolin
