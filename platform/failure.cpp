/*
 * A recorded refusal wins; the system's number is read only without one.
 */
#include "failure.h"

namespace tarvolin {

FailureReason reasonOf(const Failure &failure)
{
    if (failure.refusal != FailureReason::Unknown) {
        return failure.refusal;
    }
    return reasonOfSystemError(failure.systemError);
}

} // namespace tarvolin
