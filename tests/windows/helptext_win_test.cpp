/*
 * Checks that the help text gives the log folder as a Windows path, not a Unix one.
 */
#include "infowindow/helptext.h"

#include <gtest/gtest.h>

using namespace tarvolin;

TEST(WindowsHelpText, NamesTheLogFolderOfWindows)
{
    const QString text = helpText();
    EXPECT_TRUE(text.contains(QStringLiteral("„%LOCALAPPDATA%\\tarvolin“")));
    EXPECT_FALSE(text.contains(QStringLiteral("~/.local")));
}
