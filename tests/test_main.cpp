// Runs the cases against the tool the build was told to test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "tool_under_test.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    ToolSetting &setting = toolSetting();
    setting.command = TOOL_UNDER_TEST_COMMAND;
    setting.windowsConsole = TOOL_UNDER_TEST_WINDOWS_CONSOLE;
    setting.pauseText = TOOL_UNDER_TEST_PAUSE_TEXT;
    setting.faultLibrary = TOOL_UNDER_TEST_FAULT_LIBRARY;
    setting.underNode = TOOL_UNDER_TEST_UNDER_NODE;
    for (const char *nameAndValue : std::vector<const char *>(TOOL_UNDER_TEST_ENVIRONMENT)) {
        const std::string text = nameAndValue;
        const std::size_t equals = text.find('=');
        setenv(text.substr(0, equals).c_str(), text.substr(equals + 1).c_str(), 1);
    }
    return RUN_ALL_TESTS();
}
