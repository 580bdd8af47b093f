// Seeded random dialogues: whole input streams of good and bad answers and
// names, glued together or split by any white space, cut off anywhere. Each
// run must end, exit with the model's status (1 once a copy failed), stay
// silent on standard error, print exactly what the model of the whole
// dialogue prints, and leave every file as the model's copies leave it, each copy made of the files
// as they stand then. A failing seed says how to replay it alone and how to make it a case.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dialogue_model.h"
#include "dialogue_texts.h"
#include "run_checks.h"
#include "standard_folder.h"
#include "table_model.h"
#include "tool_runner.h"

namespace {

// Seeds 1 to 300, in blocks that run side by side. MAP_DATA_TOOL_SEED=N
// runs seed N alone, in the block that holds it (the first block for a
// seed past them all).
const unsigned BLOCKS = 10;
const unsigned SEEDS_PER_BLOCK = 30;
// A block tells this many failing seeds whole, and names every one.
const unsigned SEEDS_TOLD_WHOLE = 3;

struct Generator {
    std::mt19937 random;

    std::size_t below(std::size_t n)
    {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    }
    bool chance(double p)
    {
        return std::bernoulli_distribution(p)(random);
    }
    template <std::size_t N> std::string pick(const char *const (&choices)[N])
    {
        return choices[below(N)];
    }

    std::string separator()
    {
        if (chance(0.1)) {
            return "";  // glued to what follows
        }
        static const char WHITE[] = " \t\n\r\v\f";
        std::string text;
        const std::size_t length = 1 + below(3);
        for (std::size_t i = 0; i < length; ++i) {
            text += chance(0.6) ? ' ' : WHITE[below(6)];
        }
        return text;
    }

    std::string menuAnswer()
    {
        static const char *const ANSWERS[] = {"1", "1", "1", "2", "2",    "2", "3",
                                              "0", "4", "a", "-", "\xC8", "+"};
        return pick(ANSWERS);
    }

    std::string variantAnswer()
    {
        static const char *const ANSWERS[] = {"1", "1", "2", "2", "0", "3", "x", "\xFF"};
        return pick(ANSWERS);
    }

    std::string name()
    {
        static const char *const NAMES[] = {"game.exe", "game.exe",   "data.bin",   "data.bin",
                                            "last.exe", "short.exe",  "before.bin", "inside.bin",
                                            "folder",   "nothing.bin"};
        switch (below(8)) {
        case 0:
            return NAME_31 + (chance(0.5) ? "" : std::string(1 + below(3000), 'x'));
        case 1:
            return std::string("game.exe\0", 9) + (chance(0.5) ? "x" : "");
        default:
            return pick(NAMES);
        }
    }

    // A name for the PC prompt or the Mac prompt: mostly a file that serves
    // as that one, so that copies follow one another and read what the
    // copies before them wrote.
    std::string nameFor(bool pcPrompt)
    {
        static const char *const PC_FILES[] = {"game.exe", "game.exe", "last.exe", "short.exe"};
        static const char *const MAC_FILES[] = {"data.bin", "data.bin", "before.bin", "inside.bin"};
        if (chance(0.8)) {
            return pcPrompt ? pick(PC_FILES) : pick(MAC_FILES);
        }
        return name();
    }

    std::string dialogue()
    {
        std::string input;
        const std::size_t cycles = 1 + below(6);
        for (std::size_t cycle = 0; cycle < cycles; ++cycle) {
            std::string answer = menuAnswer();
            input += separator() + answer;
            if (answer == "1" || answer == "2") {
                input += separator() + nameFor(true) + separator() + nameFor(false);
                while ((answer = variantAnswer()) != "1" && answer != "2") {
                    input += separator() + answer;
                }
                input += separator() + answer;
            }
        }
        if (chance(0.7)) {
            input += separator() + "3" + separator();
        }
        return chance(0.3) ? input.substr(0, below(input.size() + 1)) : input;
    }
};

// The first seed of the block `block`.
unsigned firstSeed(unsigned block)
{
    return 1 + block * SEEDS_PER_BLOCK;
}

std::string blockName(unsigned block)
{
    const unsigned first = firstSeed(block);
    return "Seeds" + std::to_string(first) + "To" + std::to_string(first + SEEDS_PER_BLOCK - 1);
}

// `word` as the shell takes it back.
std::string shellWord(const std::string &word)
{
    if (word.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
        std::string::npos) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string replayCommand(unsigned seed)
{
    return "MAP_DATA_TOOL_SEED=" + std::to_string(seed) + " " +
           shellWord(toolSetting().testProgram) + " --gtest_filter='Blocks/RandomDialogues.*'";
}

class RandomDialogues : public testing::TestWithParam<unsigned> {};

TEST_P(RandomDialogues, MatchTheModelOfTheWholeDialogue)
{
    const unsigned block = GetParam();
    std::vector<unsigned> seeds;
    if (const char *chosen = std::getenv("MAP_DATA_TOOL_SEED")) {
        char *end = nullptr;
        const unsigned long seed = std::strtoul(chosen, &end, 10);
        if (*chosen < '0' || *chosen > '9' || *end != '\0' || seed == 0 || seed > 0xFFFFFFFFUL) {
            FAIL() << "MAP_DATA_TOOL_SEED=" << chosen << " is no seed: give a whole number from 1";
        }
        const unsigned holder = seed <= BLOCKS * SEEDS_PER_BLOCK
                                    ? static_cast<unsigned>((seed - 1) / SEEDS_PER_BLOCK)
                                    : 0;
        if (holder != block) {
            GTEST_SKIP() << "MAP_DATA_TOOL_SEED=" << seed << " runs in " << blockName(holder)
                         << " alone";
        }
        seeds.push_back(static_cast<unsigned>(seed));
    } else {
        for (unsigned seed = firstSeed(block); seed < firstSeed(block) + SEEDS_PER_BLOCK; ++seed) {
            seeds.push_back(seed);
        }
    }
    const FolderImage before = standardFolder();
    std::string failing;
    unsigned failed = 0;
    for (const unsigned seed : seeds) {
        Generator generator{std::mt19937(seed)};
        const std::string input = generator.dialogue();
        const DialogueModel model = modelDialogue(before, input);
        FolderImage after;
        const ToolRun run = runTool(before, input, &after);

        std::string problems;
        for (const testing::AssertionResult &result :
             {cleanRun(run, model.exitStatus),
              sameOutput(run.output, consoleText(model.output) + toolSetting().pauseText),
              sameFolder(after, model.files, kindsIn(model.copies))}) {
            if (!result) {
                problems += std::string("\n") + result.message();
            }
        }
        if (problems.empty()) {
            continue;
        }
        failing += " " + std::to_string(seed);
        if (++failed <= SEEDS_TOLD_WHOLE) {
            ADD_FAILURE()
                << "seed " << seed << ", input \"" << printable(input, 300) << "\":" << problems
                << "\nReplay this seed alone:\n  " << replayCommand(seed)
                << "\nOr make it a case: add this row to CASES in tests/dialogue_test.cpp:\n  "
                << caseRow("Seed" + std::to_string(seed), input, model);
        }
    }
    if (failed > 0) {
        ADD_FAILURE() << failed << " of " << seeds.size() << " seeds failed:" << failing
                      << (failed > SEEDS_TOLD_WHOLE
                              ? " (the first " + std::to_string(SEEDS_TOLD_WHOLE) + " told above)"
                              : "");
    }
}

std::string blockTestName(const testing::TestParamInfo<unsigned> &info)
{
    return blockName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RandomDialogues, testing::Range(0U, BLOCKS), blockTestName);

}  // namespace
