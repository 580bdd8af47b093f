// Runs the cases against the tool the build was told to test.

#include <gtest/gtest.h>

#include "tool_runner.h"
#include "tool_under_test.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    ToolSetting &setting = toolSetting();
    setting.command = TOOL_UNDER_TEST_COMMAND;
    setting.windowsConsole = TOOL_UNDER_TEST_WINDOWS_CONSOLE;
    setting.pauseText = TOOL_UNDER_TEST_PAUSE_TEXT;
    return RUN_ALL_TESTS();
}
