/*
 * Closes the descriptor held, unless negative, before taking the new one.
 */
#include "systemhandle.h"

#include <unistd.h>

namespace tarvolin {

void SystemHandle::reset(Value value)
{
    if (m_value >= 0) {
        ::close(int(m_value));
    }
    m_value = value;
}

} // namespace tarvolin
