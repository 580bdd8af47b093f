// Seeded random dialogues: whole input streams of good and bad answers and
// names, glued together or split by any white space, cut off anywhere. Each
// run must end, exit 0 and stay silent on standard error; and a file may
// change only where a whole map table was written over its table, or where
// it grew to hold one.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "run_checks.h"
#include "standard_folder.h"
#include "table_model.h"
#include "tool_runner.h"

namespace {

// Seeds 1 to 300, in blocks that run side by side.
const unsigned BLOCKS = 10;
const unsigned SEEDS_PER_BLOCK = 30;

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
        static const char *const ANSWERS[] = {"1", "1", "2", "2",    "3", "0",
                                              "4", "a", "-", "\xC8", "+"};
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

    std::string dialogue()
    {
        std::string input;
        const std::size_t cycles = 1 + below(4);
        for (std::size_t cycle = 0; cycle < cycles; ++cycle) {
            std::string answer = menuAnswer();
            input += separator() + answer;
            if (answer == "1" || answer == "2") {
                input += separator() + name() + separator() + name();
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

// How many of `table`'s first bytes agree with the whole table, laid out
// for `place`, that some file held before or after the run and agrees the
// longest; `table.size()` if it is one of them.
std::size_t agreeingBytes(const std::string &table, const TablePlace &place,
                          const FolderImage &before, const FolderImage &after)
{
    std::size_t longest = 0;
    for (const FolderImage *image : {&before, &after}) {
        for (const auto &entry : *image) {
            const std::string candidates[] = {
                place.macLayout ? packedTable(entry.second, ORIGINAL) : spreadTable(entry.second),
                place.macLayout ? packedTable(entry.second, OSTREL) : ""};
            for (const std::string &candidate : candidates) {
                if (candidate.size() != place.bytes) {
                    continue;
                }
                if (candidate == table) {
                    return table.size();
                }
                const auto firstDifference =
                    std::mismatch(table.begin(), table.end(), candidate.begin());
                longest = std::max(longest,
                                   static_cast<std::size_t>(firstDifference.first - table.begin()));
            }
        }
    }
    return longest;
}

// Empty if `now` differs from `was` only by whole tables written at their
// places and zero bytes where the file grew to reach one; else what is wrong.
std::string changeProblem(const std::string &was, const std::string &now, const FolderImage &before,
                          const FolderImage &after)
{
    // Where the file grew, it held zero bytes before the table came.
    std::string grown = was;
    if (grown.size() < now.size()) {
        grown.resize(now.size(), '\0');
    }
    // Where the tables written lie, in file order.
    std::vector<const TablePlace *> written;
    for (const TablePlace &place : TABLE_PLACES) {
        const std::string table = bytesAt(now, place.start, place.bytes);
        if (table == bytesAt(grown, place.start, place.bytes)) {
            continue;
        }
        if (table.size() != place.bytes) {
            return "the bytes at " + std::to_string(place.start) + " are not a whole map table";
        }
        const std::size_t agreeing = agreeingBytes(table, place, before, after);
        if (agreeing != table.size()) {
            return "the bytes at " + std::to_string(place.start) +
                   " are not a whole map table: the nearest table a file held first differs at "
                   "byte " +
                   std::to_string(place.start + agreeing) + ", in " +
                   placeInTables(place.start + agreeing);
        }
        written.push_back(&place);
    }
    bool grewToATableEnd = now.size() == was.size();
    for (const TablePlace *place : written) {
        grewToATableEnd = grewToATableEnd || now.size() == place->start + place->bytes;
    }
    if (now.size() < was.size() || !grewToATableEnd) {
        return "its size went from " + std::to_string(was.size()) + " to " +
               std::to_string(now.size());
    }
    std::size_t from = 0;
    written.push_back(nullptr);  // the stretch after the last table
    for (const TablePlace *place : written) {
        const std::size_t to = place != nullptr ? place->start : now.size();
        if (now.compare(from, to - from, grown, from, to - from) != 0) {
            return "bytes between " + std::to_string(from) + " and " + std::to_string(to) +
                   " changed outside any table";
        }
        from = place != nullptr ? place->start + place->bytes : from;
    }
    return "";
}

// The first seed of the block `block`.
unsigned firstSeed(unsigned block)
{
    return 1 + block * SEEDS_PER_BLOCK;
}

class RandomDialogues : public testing::TestWithParam<unsigned> {};

TEST_P(RandomDialogues, EndQuietlyAndChangeOnlyWholeTables)
{
    const FolderImage before = standardFolder();
    const std::string expectedStart = consoleText(BANNER);
    const std::string expectedEnd = consoleText(FAREWELL) + toolSetting().pauseText;
    const unsigned first = firstSeed(GetParam());
    for (unsigned seed = first; seed < first + SEEDS_PER_BLOCK; ++seed) {
        Generator generator{std::mt19937(seed)};
        const std::string input = generator.dialogue();
        FolderImage after;
        const ToolRun run = runTool(before, input, &after);

        std::string problem;
        const testing::AssertionResult clean = cleanRun(run);
        if (!clean) {
            problem = clean.message();
        } else if (run.output.compare(0, expectedStart.size(), expectedStart) != 0) {
            problem = "output does not start with the banner: " +
                      printable(run.output.substr(0, expectedStart.size() + 100));
        } else if (run.output.size() < expectedEnd.size() ||
                   run.output.compare(run.output.size() - expectedEnd.size(), expectedEnd.size(),
                                      expectedEnd) != 0) {
            problem = "output does not end with the farewell";
        } else if (after.size() != before.size()) {
            problem = "files were made or removed";
        }
        for (const auto &entry : before) {
            if (problem.empty() && after.count(entry.first) == 1) {
                const std::string fileProblem =
                    changeProblem(entry.second, after.at(entry.first), before, after);
                if (!fileProblem.empty()) {
                    problem = entry.first.substr(0, 40) + ": " + fileProblem;
                }
            }
        }
        const std::size_t shownEnd = std::min<std::size_t>(run.output.size(), 150);
        ASSERT_EQ(problem, "") << "seed " << seed << ", input \"" << printable(input)
                               << "\", output of " << run.output.size() << " bytes ending \""
                               << printable(run.output.substr(run.output.size() - shownEnd))
                               << "\"";
    }
}

std::string blockName(const testing::TestParamInfo<unsigned> &info)
{
    const unsigned first = firstSeed(info.param);
    return "Seeds" + std::to_string(first) + "To" + std::to_string(first + SEEDS_PER_BLOCK - 1);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RandomDialogues, testing::Range(0U, BLOCKS), blockName);

}  // namespace
