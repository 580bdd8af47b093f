// The file check's account of a difference: where it lies in the tables,
// and short however large the files; the run check's account of a tool
// that did not end by itself or wrote on standard error, with stand-ins for
// the tool.

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "run_checks.h"
#include "scratch_folder.h"
#include "table_model.h"
#include "tool_runner.h"

namespace {

TEST(FileCheck, NamesTheTableRecordOfAByte)
{
    const struct {
        std::size_t position;
        unsigned kinds;
        const char *place;
    } places[] = {
        {604079, AS_PC_FILE, "outside both places of the PC table"},
        {604080, AS_PC_FILE, "in record 0 of the PC table (original map data)"},
        {604080 + 12 * 200 + 197, AS_PC_FILE,
         "in the 3 spare bytes after record 12 of the PC table (original map data)"},
        {604080 + 19000 - 1, AS_PC_FILE,
         "in the 3 spare bytes after record 94 of the PC table (original map data)"},
        {604080 + 19000, AS_PC_FILE, "outside both places of the PC table"},
        {630784 + 94 * 200 + 196, AS_PC_FILE, "in record 94 of the PC table (Ostrel map data)"},
        {1337248 + 94 * 197, AS_MAC_FILE, "in record 94 of the Mac table"},
        {1337248 + 18715 - 1, AS_MAC_FILE, "in record 94 of the Mac table"},
        {1337248 + 18715, AS_MAC_FILE, "outside the Mac table"},
        // A byte of the Mac file where a PC file has its table, and back.
        {604080, AS_MAC_FILE, "outside the Mac table"},
        {604080 + 19000 - 1, AS_MAC_FILE, "outside the Mac table"},
        {1337248, AS_PC_FILE, "outside both places of the PC table"},
        {604080, AS_EITHER_FILE,
         "in record 0 of the PC table (original map data) where it is the PC file, outside the Mac "
         "table where it is the Mac file"},
    };
    for (const auto &place : places) {
        EXPECT_EQ(placeInTables(place.position, place.kinds), place.place)
            << "byte " << place.position << ", kinds " << place.kinds;
    }
}

TEST(FileCheck, SaysWhereAndHowMuchInAFewLines)
{
    const std::string expected = patternBytes(1356000, 1);
    std::string actual = expected;
    actual.replace(1337248 + 94 * 197, 197, std::string(197, '\0'));
    actual += "more";
    const testing::AssertionResult result = sameFile("data.bin", actual, expected, AS_MAC_FILE);
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("data.bin differs from what it should hold, first at byte 1355766, in "
                           "record 94 of the Mac table; 197 of the 1356000 bytes both hold differ; "
                           "it holds 1356004 bytes, it should hold 1356000."),
              std::string::npos)
        << message;
    EXPECT_LT(message.size(), 500U) << message;
    EXPECT_TRUE(sameFile("data.bin", expected, expected));
}

}  // namespace

namespace {

// Runs `command` in place of the tool, in an empty folder, until it ends or
// makes no progress for `waitMs`, or uses `processorLimitMs` of processor
// time.
ToolRun runStandIn(const std::vector<std::string> &command, bool faultLibrary, int waitMs,
                   int processorLimitMs = 1000)
{
    const ToolSetting saved = toolSetting();
    toolSetting().command = command;
    toolSetting().faultLibrary = faultLibrary;
    const std::string folder = makeScratchFolder();
    LiveTool tool = startTool(folder);
    tool.processorLimitMs = processorLimitMs;
    const ToolRun run = finishTool(tool, waitMs);
    removeScratchFolder(folder);
    toolSetting() = saved;
    return run;
}

TEST(RunCheck, NamesTheSignalATookDiedOfAndTheLimitItHit)
{
    const struct {
        std::vector<std::string> command;
        int waitMs;
        const char *said;
    } standIns[] = {
        {{"sh", "-c", "kill -ABRT $$"}, 10000, "it died of a signal: SIGABRT, 6 (Aborted)"},
        {{"sh", "-c", "kill -SEGV $$"}, 10000, "it died of a signal: SIGSEGV, 11"},
        {{"sh", "-c", "exit 3"}, 10000, "its exit status was 3, where it should be 0"},
        {{"sh", "-c", "printf 'a prompt: '; exec sleep 30"},
         300,
         "it was killed as hung, at the idle limit: it printed nothing, took no input and used "
         "no processor time for 0.30 s, 0."},
        {{"sh", "-c", "printf 'a prompt: '; exec sleep 30"},
         300,
         "having printed last: \"a prompt: \""},
        {{"sh", "-c", "while :; do :; done"},
         10000,
         "it was killed as stuck, at the processor time limit: its processes used 1.00 s of "
         "processor time"},
        {{"yes"}, 10000, "it was killed at the output limit: past 4 MB of output"},
    };
    for (const auto &standIn : standIns) {
        const testing::AssertionResult clean =
            cleanRun(runStandIn(standIn.command, false, standIn.waitMs), 0);
        ASSERT_FALSE(clean) << standIn.command.back();
        EXPECT_NE(std::string(clean.message()).find(standIn.said), std::string::npos)
            << clean.message();
    }
}

// A run that takes longer than the idle limit is not hung while it prints
// or uses processor time (here through the processes it starts), as on a
// busy machine.
TEST(RunCheck, TakesNoSlowRunForAHungOne)
{
    const std::vector<std::string> standIns[] = {
        {"sh", "-c", "for i in 1 2 3 4 5 6; do sleep 0.5; echo $i; done"},
        {"sh", "-c", "end=$(($(date +%s) + 3)); while [ $(date +%s) -lt $end ]; do :; done"},
    };
    for (const auto &standIn : standIns) {
        const ToolRun run = runStandIn(standIn, false, 2000, PROCESSOR_LIMIT_MS);
        EXPECT_TRUE(cleanRun(run, 0)) << standIn.back();
        EXPECT_GT(run.seconds, 2.0) << standIn.back() << ": it proves nothing if it ends first";
    }
}

// A sanitizer's report, as a failing case shows it: line by line, each byte
// outside printable text escaped where it stands; cut only where very long.
TEST(RunCheck, ShowsStandardErrorLineByLineAsItWasPrinted)
{
    const struct {
        std::vector<std::string> command;
        const char *said;
    } standIns[] = {
        {{"sh", "-c",
          "printf '==1==ERROR: overflow\\n    #0 main\\tx.cpp:5\\r\\n\\\\\\001 end' >&2"},
         "it wrote 48 bytes on standard error:\n    ==1==ERROR: overflow\n        #0 "
         "main\\x09x.cpp:5\\x0D\n    \\x5C\\x01 end\n"},
        {{"sh", "-c", "head -c 50000 /dev/zero | tr '\\0' x >&2"},
         "...\n    (30000 bytes more, not shown)"},
    };
    for (const auto &standIn : standIns) {
        const testing::AssertionResult clean =
            cleanRun(runStandIn(standIn.command, false, 10000), 0);
        ASSERT_FALSE(clean) << standIn.command.back();
        const std::string message = clean.message();
        EXPECT_NE((message + "\n").find(standIn.said), std::string::npos) << message;
        EXPECT_LT(message.size(), 21000U) << standIn.command.back();
    }
}

// The fault library's report tells a library that never loaded from a tool
// that never reached the exit where the library reports.
TEST(RunCheck, SaysNotPreloadedOnlyWhereTheFaultLibraryNeverLoaded)
{
    if (!toolSetting().faultLibrary) {
        GTEST_SKIP() << "the tool under test runs without the fault library";
    }
    // The tool's settings (env NAME=VALUE...) with another program in the
    // tool's place, which the library is then preloaded into. The shell's
    // exit skips the library's report; true's does not.
    std::vector<std::string> settings = toolSetting().command;
    settings.pop_back();
    const bool onlySettings =
        std::all_of(settings.begin(), settings.end(), [](const std::string &word) {
            return word == "env" || word.find('=') != std::string::npos;
        });
    if (!onlySettings) {
        // An emulator's library cannot be preloaded into this machine's programs.
        GTEST_SKIP() << "the tool under test runs under another program: " << settings.back();
    }
    const auto preloaded = [&settings](std::initializer_list<std::string> standIn) {
        std::vector<std::string> command = settings;
        command.insert(command.end(), standIn);
        return command;
    };
    const struct {
        std::vector<std::string> command;
        const char *said;  ///< what the run says of the library, or "" for nothing
    } standIns[] = {
        {{"sh", "-c", "exit 0"}, "no report from the fault library: it never loaded"},
        {preloaded({"sh", "-c", "kill -ABRT $$"}),
         "the fault library loaded, but the tool never reached"},
        {preloaded({"true"}), ""},
    };
    for (const auto &standIn : standIns) {
        const ToolRun run = runStandIn(standIn.command, true, 10000);
        EXPECT_EQ(run.leftBehind.substr(0, std::strlen(standIn.said)), standIn.said)
            << standIn.command.back() << ": " << run.leftBehind;
        EXPECT_EQ(run.leftBehind.empty(), standIn.said[0] == '\0')
            << standIn.command.back() << ": " << run.leftBehind;
    }
}

}  // namespace
