#pragma once

namespace tarvolin {

// Lets a write to a reader that has gone (a pipe into head, say) fail instead of ending the
// program: a run that ended between a rename and its log row would lose the row.
void ignoreBrokenPipe();

} // namespace tarvolin
