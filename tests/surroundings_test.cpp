// The tool in the surroundings a script or an adversary gives it: started
// with a standard stream closed, as a service manager or `>&-` may start
// it, and given names of things that are no regular file (a FIFO, a
// socket, a link to either), which it must refuse at once, while a link
// to a regular file still works as the file; and, on Windows, with a
// cmd.exe planted in its folder.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "run_checks.h"
#include "standard_folder.h"
#include "table_model.h"
#include "tool_runner.h"

namespace {

// What a user should find after a run: its status, its whole output and
// every file of the folder as the copies make the one it started from.
void expectRun(const ToolRun &run, int exitStatus, const std::string &output,
               const FolderImage &after, FolderImage before, const std::vector<Copy> &copies)
{
    for (const Copy &copy : copies) {
        applyCopy(before, copy);
    }
    EXPECT_TRUE(cleanRun(run, exitStatus));
    EXPECT_EQ(output, run.output)
        << "In the diff, - is what a user should see, + what the tool printed.";
    EXPECT_TRUE(sameFolder(after, before, kindsIn(copies)));
}

struct ClosedStreamCase {
    const char *name;
    int closed;  ///< the standard stream closed at the start
    std::string input;
    std::vector<Copy> copies;
};

const ClosedStreamCase CLOSED_STREAMS[] = {
    {"InputClosed", 0, "1 game.exe data.bin 1 3\n", NOTHING_COPIED},
    {"OutputClosedPcToMac", 1, "1 game.exe data.bin 1 3\n",
     copying(pcToMac("game.exe", "data.bin", ORIGINAL))},
    {"OutputClosedMacToPc", 1, "2 game.exe data.bin 2 3\n",
     copying(macToPc("game.exe", "data.bin", OSTREL))},
    {"ErrorsClosedPcToMac", 2, "1 game.exe data.bin 2 3\n",
     copying(pcToMac("game.exe", "data.bin", OSTREL))},
    {"ErrorsClosedMacToPc", 2, "2 game.exe data.bin 1 3\n",
     copying(macToPc("game.exe", "data.bin", ORIGINAL))},
};

void PrintTo(const ClosedStreamCase &c, std::ostream *out)
{
    *out << c.name;
}

class ClosedStream : public testing::TestWithParam<ClosedStreamCase> {};

// A file the tool opens must never take a closed stream's place: the
// console's text would then go into the file, or the answers come from it.
// With input closed the tool reads its end at once, and exits.
TEST_P(ClosedStream, LeavesEveryFileAsTheCopyMakesIt)
{
    const ClosedStreamCase &c = GetParam();
    RunOptions options;
    options.closedStream = c.closed;
    FolderImage after;
    const ToolRun run = runTool(standardFolder(), c.input, &after, options);

    const std::string shown = c.closed == 1   ? ""
                              : c.closed == 0 ? consoleText(START + FAREWELL)
                                              : consoleText(START + COPIED + END);
    expectRun(run, 0, shown + (c.closed == 1 ? "" : toolSetting().pauseText), after,
              standardFolder(), c.copies);
}

std::string closedStreamName(const testing::TestParamInfo<ClosedStreamCase> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedStream, testing::ValuesIn(CLOSED_STREAMS), closedStreamName);

// The standard output closed and the null device not to be had: the tool
// can tell nobody, so it opens nothing and says so by its status.
TEST(ClosedStream, WithNoNullDeviceOpensNothingAndFails)
{
    if (!toolSetting().faultLibrary || toolSetting().underNode) {
        GTEST_SKIP() << "the fault library makes the null device fail to open; the page's tool "
                        "is always given its three streams";
    }
    RunOptions options;
    options.closedStream = 1;
    options.fault = "freopen 1";
    FolderImage after;
    const ToolRun run = runTool(standardFolder(), "2 game.exe data.bin 1 3\n", &after, options);

    EXPECT_EQ("freopen 1 /dev/null", run.faultMade);
    EXPECT_TRUE(cleanRun(run, 1));
    EXPECT_TRUE(sameFolder(after, standardFolder(), {}));
}

enum Special { FIFO, SOCKET, LINK_TO_FIFO, LINK_TO_PC_FILE, LINK_TO_MAC_FILE };

struct SpecialFileCase {
    const char *name;
    Special special;  ///< what "special" names in the folder
    std::string input;
    std::string output;
    int exitStatus;
    std::vector<Copy> copies;
};

const SpecialFileCase SPECIAL_FILES[] = {
    // A FIFO would wait for a writer, and then give what that wrote.
    {"FifoAsPcSource", FIFO, "1 special data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"FifoAsMacSource", FIFO, "2 game.exe special 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    // Written, it would take the table into its buffer and pass for a copy.
    {"FifoAsMacDestination", FIFO, "1 game.exe special 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"FifoAsPcDestination", FIFO, "2 special data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"SocketAsPcSource", SOCKET, "1 special data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"SocketAsMacDestination", SOCKET, "1 game.exe special 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"LinkToFifoAsMacSource", LINK_TO_FIFO, "2 game.exe special 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    // A link to a regular file is that file.
    {"LinkToPcFileAsPcSource", LINK_TO_PC_FILE, "1 special data.bin 1 3\n", START + COPIED + END, 0,
     copying(pcToMac("game.exe", "data.bin", ORIGINAL))},
    {"LinkToMacFileAsMacDestination", LINK_TO_MAC_FILE, "1 game.exe special 2 3\n",
     START + COPIED + END, 0, copying(pcToMac("game.exe", "data.bin", OSTREL))},
    {"LinkToPcFileAsPcDestination", LINK_TO_PC_FILE, "2 special data.bin 1 3\n",
     START + COPIED + END, 0, copying(macToPc("game.exe", "data.bin", ORIGINAL))},
};

void PrintTo(const SpecialFileCase &c, std::ostream *out)
{
    *out << c.name;
}

// Puts the case's special file into `folder` as "special"; false if the
// system would not make it.
bool makeSpecial(const std::string &folder, Special special)
{
    const std::string path = folder + "/special";
    switch (special) {
    case FIFO:
        return mkfifo(path.c_str(), 0644) == 0;
    case LINK_TO_FIFO:
        return mkfifo((folder + "/fifo").c_str(), 0644) == 0 && symlink("fifo", path.c_str()) == 0;
    case LINK_TO_PC_FILE:
        return symlink("game.exe", path.c_str()) == 0;
    case LINK_TO_MAC_FILE:
        return symlink("data.bin", path.c_str()) == 0;
    case SOCKET:
        break;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = socketFd >= 0 &&
                       bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (socketFd >= 0) {
        close(socketFd);  // the socket's file stays, with nobody listening
    }
    return bound;
}

class SpecialFile : public testing::TestWithParam<SpecialFileCase> {};

// Refused at once, with the message a missing file gets, and every file
// as it was; or, for a link to a regular file, the copy made through it.
TEST_P(SpecialFile, IsRefusedAtOnceUnlessItLinksToARegularFile)
{
    const SpecialFileCase &c = GetParam();
    if (toolSetting().windowsConsole) {
        GTEST_SKIP() << "FIFOs, sockets and links of the Linux folder are no Windows files";
    }
    if (toolSetting().underNode) {
        GTEST_SKIP() << "the page's folder holds only files and folders";
    }
    const std::string folder = makeScratchFolder();
    writeFolder(folder, standardFolder());
    ASSERT_TRUE(makeSpecial(folder, c.special))
        << "could not make the special file: " << std::strerror(errno);
    LiveTool tool = startTool(folder);
    sendInput(tool, c.input);
    const ToolRun run = finishTool(tool, IDLE_LIMIT_MS);
    // Not read back: a FIFO would wait for a writer.
    unlink((folder + "/special").c_str());
    unlink((folder + "/fifo").c_str());
    const FolderImage after = readFolder(folder);
    removeScratchFolder(folder);

    expectRun(run, c.exitStatus, c.output, after, standardFolder(), c.copies);
}

std::string specialFileName(const testing::TestParamInfo<SpecialFileCase> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecialFile, testing::ValuesIn(SPECIAL_FILES), specialFileName);

// The tool goes in the game's folder, a folder of downloaded files: a
// cmd.exe there must never be the one that runs the pause, even where
// COMSPEC is not set (the suite's Wine prefix sets none).
TEST(PlantedShell, IsNotTheOneThatPauses)
{
    const std::string &planted = toolSetting().plantedShell;
    if (planted.empty()) {
        GTEST_SKIP() << "a case for the Windows tool under Wine, with a cmd.exe built to plant";
    }
    std::ifstream program(planted, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(program)),
                            std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << "could not read " << planted;
    FolderImage files = standardFolder();
    files["cmd.exe"] = bytes;
    FolderImage after;
    const ToolRun run = runTool(files, "3\n", &after);

    expectRun(run, 0, consoleText(START + FAREWELL) + toolSetting().pauseText, after, files,
              NOTHING_COPIED);
}

}  // namespace
