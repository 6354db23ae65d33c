#pragma once

namespace tarvolin::test {

// Ends this process at once, as a kill does: no destructor runs, nothing is flushed or closed
// but by the system.
[[noreturn]] void killThisProcess();

} // namespace tarvolin::test
