#pragma once

#include <QString>

namespace tarvolin {

// The info window's help text: five sections, each opened by its heading on a line of its own,
// lines of about 90 characters ending in "\r\n", an empty line between sections.
QString helpText();

} // namespace tarvolin
