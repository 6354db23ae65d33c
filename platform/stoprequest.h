#pragma once

#include <functional>

namespace tarvolin {

// Asked now and then during long work that may be given up (the site's pages read for the file
// list, the link check in a terminal): true once the work is to stop. An empty one never asks.
using StopRequest = std::function<bool()>;

inline bool stopRequested(const StopRequest &stop)
{
    return stop && stop();
}

} // namespace tarvolin
