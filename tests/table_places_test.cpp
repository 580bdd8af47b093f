// The table's places written out as plain numbers, apart from the layout
// header and the model the dialogue cases use, so that a wrong constant
// cannot hide behind a model that shares it.

#include <gtest/gtest.h>

#include <string>

#include "run_checks.h"
#include "table_model.h"
#include "tool_runner.h"

namespace {

// game.exe is the PC file of every copy here, data.bin the Mac file.
const FileKinds KINDS = {{"game.exe", AS_PC_FILE}, {"data.bin", AS_MAC_FILE}};

struct Copied {
    FolderImage before;
    FolderImage after;
};

Copied runCopy(const std::string &input)
{
    Copied copied;
    copied.before["game.exe"] = patternBytes(650000, 11);
    copied.before["data.bin"] = patternBytes(1356000, 12);
    const ToolRun run = runTool(copied.before, input, &copied.after);
    EXPECT_TRUE(cleanRun(run, 0));
    return copied;
}

TEST(TablePlaces, MacToPcZeroesTheThreeBytesAfterEveryRecord)
{
    for (const int answer : {1, 2}) {
        SCOPED_TRACE("map data answer " + std::to_string(answer));
        const std::size_t start = answer == 1 ? 604080 : 630784;
        const Copied copied = runCopy("2 game.exe data.bin " + std::to_string(answer) + " 3\n");
        const std::string &mac = copied.before.at("data.bin");
        FolderImage expected = copied.before;
        for (std::size_t i = 0; i < 95; ++i) {
            expected["game.exe"].replace(start + 200 * i, 200,
                                         mac.substr(1337248 + 197 * i, 197) + std::string(3, '\0'));
        }
        EXPECT_TRUE(sameFolder(copied.after, expected, KINDS));
    }
}

TEST(TablePlaces, PcToMacPacksTheRecordsAtTheMacTable)
{
    const Copied copied = runCopy("1 game.exe data.bin 1 3\n");
    const std::string &pc = copied.before.at("game.exe");
    FolderImage expected = copied.before;
    for (std::size_t i = 0; i < 95; ++i) {
        expected["data.bin"].replace(1337248 + 197 * i, 197, pc.substr(604080 + 200 * i, 197));
    }
    EXPECT_TRUE(sameFolder(copied.after, expected, KINDS));
}

TEST(TablePlaces, RoundTripLeavesThePcTableButItsSpareBytes)
{
    const Copied copied = runCopy("1 game.exe data.bin 2 2 game.exe data.bin 2 3\n");
    std::string expected = copied.before.at("game.exe");
    for (std::size_t i = 0; i < 95; ++i) {
        expected.replace(630784 + 200 * i + 197, 3, std::string(3, '\0'));
    }
    EXPECT_TRUE(sameFile("game.exe", copied.after.at("game.exe"), expected, AS_PC_FILE));
}

}  // namespace
