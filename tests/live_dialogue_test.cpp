// The dialogue driven one answer at a time through pipes, each answer sent
// only once its prompt has arrived: a prompt left in the tool's output
// buffer makes these fail.

#include <gtest/gtest.h>

#include <string>

#include "dialogue_texts.h"
#include "scratch_folder.h"
#include "tool_runner.h"

namespace {

const int PROMPT_WAIT_MS = 10000;

struct Step {
    std::string prompt;  ///< the output that must have arrived
    std::string answer;  ///< then sent
};

void runSteps(const FolderImage &files, const std::vector<Step> &steps, const std::string &rest)
{
    const std::string folder = makeScratchFolder();
    writeFolder(folder, files);
    LiveTool tool = startTool(folder);
    std::string expected;
    for (const Step &step : steps) {
        expected += consoleText(step.prompt);
        ASSERT_TRUE(awaitOutput(tool, expected, PROMPT_WAIT_MS))
            << "waited for: " << step.prompt << "\nhad: " << tool.run.output;
        sendInput(tool, step.answer);
    }
    const ToolRun run = finishTool(tool, PROMPT_WAIT_MS);
    removeScratchFolder(folder);
    EXPECT_EQ(run.output, expected + consoleText(rest) + toolSetting().pauseText);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.leftBehind, "");
}

TEST(LiveDialogue, EveryPromptArrivesBeforeItsAnswerIsTyped)
{
    FolderImage files = {{"game.exe", patternBytes(650000, 21)},
                         {"data.bin", patternBytes(1356000, 22)}};
    runSteps(files,
             {{BANNER + "\n\n" + PROMPT, "7\n"},
              {"\n" + INVALID.substr(0, INVALID.size() - 1), "1\n"},
              {"\n" + THANKS + PC_NAME_PROMPT, "game.exe\n"},
              {MAC_NAME_PROMPT, "data.bin\n"},
              {NAMES_TAKEN + VARIANT, "9\n"},
              {WRONG + VARIANT, "2\n"},
              {CYCLE.substr(0, CYCLE.size() - 1), "3\n"}},
             "\n" + FAREWELL);
}

TEST(LiveDialogue, FailureMessageArrivesBeforeTheNextAnswer)
{
    runSteps({},
             {{BANNER + "\n\n" + PROMPT, "2\n"},
              {"\n" + THANKS + PC_NAME_PROMPT, "none.exe\n"},
              {MAC_NAME_PROMPT, "none.bin\n"},
              {NAMES_TAKEN + PC_OPEN_FAILED + NOTICE + "\n\n" + PROMPT, "3\n"}},
             "\n" + FAREWELL);
}

}  // namespace
