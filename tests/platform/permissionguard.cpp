/*
 * Clears two capabilities from the calling thread's effective set with the raw capget and capset
 * calls, and puts the saved sets back on destruction. Failures are reported to the running test,
 * and nothing is restored unless the drop succeeded.
 */
#include "permissionguard.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace tarvolin::test {
namespace {

bool setCapabilities(__user_cap_data_struct *data)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

PermissionGuard::PermissionGuard()
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    if (::syscall(SYS_capget, &header, m_saved) != 0) {
        ADD_FAILURE() << "cannot read the thread's capabilities";
        return;
    }
    __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
    std::copy(std::begin(m_saved), std::end(m_saved), std::begin(reduced));
    // Only the effective bits go; the permitted set keeps them, which lets the destructor raise
    // them again.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    m_dropped = setCapabilities(reduced);
    EXPECT_TRUE(m_dropped) << "cannot drop the thread's capabilities";
}

PermissionGuard::~PermissionGuard()
{
    if (m_dropped) {
        EXPECT_TRUE(setCapabilities(m_saved)) << "cannot restore the thread's capabilities";
    }
}

} // namespace tarvolin::test
