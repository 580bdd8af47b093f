// The table's places written out as plain numbers, apart from the layout
// header and the model the dialogue cases use, so that a wrong constant
// cannot hide behind a model that shares it.

#include <gtest/gtest.h>

#include <string>

#include "scratch_folder.h"
#include "tool_runner.h"

namespace {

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
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.leftBehind, "");
    return copied;
}

TEST(TablePlaces, MacToPcZeroesTheThreeBytesAfterEveryRecord)
{
    for (const int answer : {1, 2}) {
        const std::size_t start = answer == 1 ? 604080 : 630784;
        const Copied copied = runCopy("2 game.exe data.bin " + std::to_string(answer) + " 3\n");
        const std::string &pc = copied.after.at("game.exe");
        const std::string &mac = copied.before.at("data.bin");
        for (std::size_t i = 0; i < 95; ++i) {
            const std::size_t slot = start + 200 * i;
            ASSERT_EQ(pc.substr(slot, 197), mac.substr(1337248 + 197 * i, 197)) << "record " << i;
            ASSERT_EQ(pc.substr(slot + 197, 3), std::string(3, '\0')) << "slot " << i;
        }
        EXPECT_EQ(pc.substr(0, start), copied.before.at("game.exe").substr(0, start));
        EXPECT_EQ(pc.substr(start + 19000), copied.before.at("game.exe").substr(start + 19000));
        EXPECT_EQ(copied.after.at("data.bin"), mac);
    }
}

TEST(TablePlaces, PcToMacPacksTheRecordsAtTheMacTable)
{
    const Copied copied = runCopy("1 game.exe data.bin 1 3\n");
    const std::string &pc = copied.before.at("game.exe");
    const std::string &mac = copied.after.at("data.bin");
    EXPECT_EQ(mac.substr(1337248, 197), pc.substr(604080, 197));
    EXPECT_EQ(mac.substr(1337248 + 18518, 197), pc.substr(604080 + 18800, 197));
    EXPECT_EQ(mac.substr(0, 1337248), copied.before.at("data.bin").substr(0, 1337248));
    EXPECT_EQ(mac.substr(1355963), copied.before.at("data.bin").substr(1355963));
    EXPECT_EQ(copied.after.at("game.exe"), pc);
}

TEST(TablePlaces, RoundTripLeavesThePcTableButItsSpareBytes)
{
    const Copied copied = runCopy("1 game.exe data.bin 2 2 game.exe data.bin 2 3\n");
    std::string expected = copied.before.at("game.exe");
    for (std::size_t i = 0; i < 95; ++i) {
        expected.replace(630784 + 200 * i + 197, 3, std::string(3, '\0'));
    }
    EXPECT_EQ(copied.after.at("game.exe"), expected);
}

}  // namespace
