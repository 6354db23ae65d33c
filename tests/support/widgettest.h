#pragma once

#include <QApplication>

#include <gtest/gtest.h>

namespace tarvolin::test {

// The fixture of every widget test: after the test and its fixture's own members are gone, no
// window may be left behind.
class WidgetTest : public testing::Test
{
protected:
    ~WidgetTest() override
    {
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window was left behind";
    }
};

} // namespace tarvolin::test
