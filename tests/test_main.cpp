// Runs the cases against the tool the build was told to test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "tool_under_test.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    ToolSetting &setting = toolSetting();
    setting.command = TOOL_UNDER_TEST_COMMAND;
    setting.windowsConsole = MAP_DATA_TOOL_WINDOWS_CONSOLE == 1;
    setting.pauseText = TOOL_UNDER_TEST_PAUSE_TEXT;
    // Node.js's own WASI host, which tests/web/page-tool.mjs can run the
    // page's tool on in place of the page's, makes no call fail.
    const char *wasiHost = std::getenv("MAP_DATA_TOOL_WASI_HOST");
    setting.faultHost = MAP_DATA_TOOL_FAULT_HOST == 1 &&
                        (wasiHost == nullptr || std::string(wasiHost) != "node-wasi");
    setting.faultLibrary = MAP_DATA_TOOL_FAULT_LIBRARY == 1 || setting.faultHost;
    setting.underNode = MAP_DATA_TOOL_UNDER_NODE == 1;
    setting.plantedShell = TOOL_UNDER_TEST_PLANTED_SHELL;
    setting.testProgram = std::filesystem::absolute(argv[0]).string();
    for (const char *nameAndValue : std::vector<const char *>(TOOL_UNDER_TEST_ENVIRONMENT)) {
        const std::string text = nameAndValue;
        const std::size_t equals = text.find('=');
        setenv(text.substr(0, equals).c_str(), text.substr(equals + 1).c_str(), 1);
    }
    return RUN_ALL_TESTS();
}
