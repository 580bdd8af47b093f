// The dialogue driven one answer at a time through pipes, each answer sent
// only once its prompt has arrived: a prompt left in the tool's output
// buffer makes these fail.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "run_checks.h"
#include "standard_folder.h"
#include "table_model.h"
#include "tool_runner.h"

namespace {

const int PROMPT_WAIT_MS = 10000;

struct Step {
    std::string prompt;  ///< the output that must have arrived
    std::string answer;  ///< then sent
};

// Runs the dialogue in a folder of `files`, which should hold `expected`
// after it; the tool should exit with `exitStatus`.
void runSteps(const FolderImage &files, const std::vector<Step> &steps, const std::string &rest,
              const FolderImage &expected, int exitStatus)
{
    const std::string folder = makeScratchFolder();
    writeFolder(folder, files);
    LiveTool tool = startTool(folder);
    std::string output;
    for (const Step &step : steps) {
        output += consoleText(step.prompt);
        if (!awaitOutput(tool, output, PROMPT_WAIT_MS)) {
            // The tool is still ended and its folder removed below.
            ADD_FAILURE() << "waited for: " << printable(step.prompt)
                          << "\nhad: " << printable(tool.run.output, 1500);
            break;
        }
        sendInput(tool, step.answer);
    }
    const ToolRun run = finishTool(tool, PROMPT_WAIT_MS);
    const FolderImage after = readFolder(folder);
    removeScratchFolder(folder);
    EXPECT_EQ(output + consoleText(rest) + toolSetting().pauseText, run.output)
        << "In the diff, - is what a user should see, + what the tool printed.";
    EXPECT_TRUE(cleanRun(run, exitStatus));
    EXPECT_TRUE(sameFolder(after, expected, {{"game.exe", AS_PC_FILE}, {"data.bin", AS_MAC_FILE}}));
}

TEST(LiveDialogue, EveryPromptArrivesBeforeItsAnswerIsTyped)
{
    const FolderImage files = {{"game.exe", patternBytes(650000, 21)},
                               {"data.bin", patternBytes(1356000, 22)}};
    FolderImage expected = files;
    modelPcToMac(expected, "game.exe", "data.bin", OSTREL);
    runSteps(files,
             {{START, "7\n"},
              {INVALID, "1\n"},
              {THANKS + PC_NAME_PROMPT, "game.exe\n"},
              {MAC_NAME_PROMPT, "data.bin\n"},
              {NAMES_TAKEN + VARIANT, "9\n"},
              {WRONG + VARIANT, "2\n"},
              {CYCLE, "3\n"}},
             FAREWELL, expected, 0);
}

TEST(LiveDialogue, FailureMessageArrivesBeforeTheNextAnswer)
{
    runSteps({},
             {{START, "2\n"},
              {THANKS + PC_NAME_PROMPT, "none.exe\n"},
              {MAC_NAME_PROMPT, "none.bin\n"},
              {NAMES_TAKEN + PC_OPEN_FAILED + NOTICE + CYCLE, "3\n"}},
             FAREWELL, {}, 1);
}

}  // namespace
