#pragma once

#include <linux/capability.h>

namespace tarvolin::test {

// While it lives, the calling thread has given up the capabilities that let root read and
// enter every folder, so that a folder's permission bits take effect even when the tests run
// as root. Capabilities belong to the thread; they come back when the guard goes.
class PermissionGuard
{
public:
    PermissionGuard();
    ~PermissionGuard();

    PermissionGuard(const PermissionGuard &) = delete;
    PermissionGuard &operator=(const PermissionGuard &) = delete;

private:
    __user_cap_data_struct m_saved[_LINUX_CAPABILITY_U32S_3] {};
    bool m_dropped = false;
};

} // namespace tarvolin::test
