/*
 * Closes the Windows handle held, if any, before storing its replacement.
 */
#include "systemhandle.h"

#include <windows.h>

namespace tarvolin {

void SystemHandle::reset(Value value)
{
    if (m_value != none) {
        ::CloseHandle(reinterpret_cast<HANDLE>(m_value));
    }
    m_value = value;
}

} // namespace tarvolin
