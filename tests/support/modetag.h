#pragma once

#include "renaming/renamemode.h"

#include <string>

namespace tarvolin::test {

// A mode's name in the names of tests: its terminal option, "_" for "-" ("leerzeichen_weg").
inline std::string modeTag(RenameMode mode)
{
    return terminalOptionNames(mode).first().replace(u'-', u'_').toStdString();
}

} // namespace tarvolin::test
