#pragma once

#include <optional>
#include <string>

namespace tarvolin::test {

// Starts the command line, waits until the program ends and gives its exit code; none where it
// could not be started.
std::optional<unsigned long> exitCodeOf(std::wstring command);

} // namespace tarvolin::test
