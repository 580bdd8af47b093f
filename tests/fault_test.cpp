// Every way out of a transfer: one C library call at a time made to fail
// in a whole transfer, each direction with each kind of map data, and the
// output, the files and what the tool still held at exit checked: first the
// named cases, then every call of a good run's trace in turn, its outcome
// taken from the named case for that function and that file; then many
// failing transfers with few files allowed open, and a good one after them.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "run_checks.h"
#include "standard_folder.h"
#include "table_model.h"
#include "tool_runner.h"

namespace {

struct Transfer {
    const char *name;
    bool pcToMac;
    long pcStart;
};

const Transfer TRANSFERS[] = {{"PcToMacOriginal", true, ORIGINAL},
                              {"PcToMacOstrel", true, OSTREL},
                              {"MacToPcOriginal", false, ORIGINAL},
                              {"MacToPcOstrel", false, OSTREL}};

const char *const PC_FILE = "game.exe";
const char *const MAC_FILE = "data.bin";

enum FileRole { NO_FILE, THE_PC_FILE, THE_MAC_FILE, SOURCE, DESTINATION };
enum Which { FIRST, LAST };
enum Message { NO_MESSAGE, MEMORY, PC_OPEN, MAC_OPEN, READ, WRITE };
enum Outcome {
    UNCHANGED,    ///< every file byte for byte as before
    TABLE_TORN,   ///< the destination may differ inside its table only
    COPY_STANDS,  ///< the copy was made
};

struct FaultCase {
    const char *name;
    const char *function;
    FileRole file;  ///< the file whose call fails
    Which which;    ///< of that file's calls of the function
    Message message;
    Outcome outcome;
};

const FaultCase FAULTS[] = {
    {"AllocationFails", "calloc", NO_FILE, FIRST, MEMORY, UNCHANGED},
    {"PcFileDoesNotOpen", "open", THE_PC_FILE, FIRST, PC_OPEN, UNCHANGED},
    {"MacFileDoesNotOpen", "open", THE_MAC_FILE, FIRST, MAC_OPEN, UNCHANGED},
    {"PcFileCannotBeLookedAt", "fstat", THE_PC_FILE, FIRST, PC_OPEN, UNCHANGED},
    {"MacFileCannotBeLookedAt", "fstat", THE_MAC_FILE, FIRST, MAC_OPEN, UNCHANGED},
    {"PcFileGetsNoStream", "fdopen", THE_PC_FILE, FIRST, PC_OPEN, UNCHANGED},
    {"MacFileGetsNoStream", "fdopen", THE_MAC_FILE, FIRST, MAC_OPEN, UNCHANGED},
    {"FirstSourcePositioningFails", "fseek", SOURCE, FIRST, READ, UNCHANGED},
    {"LastSourcePositioningFails", "fseek", SOURCE, LAST, READ, UNCHANGED},
    {"FirstSourceReadFails", "fread", SOURCE, FIRST, READ, UNCHANGED},
    {"LastSourceReadFails", "fread", SOURCE, LAST, READ, UNCHANGED},
    {"DestinationPositioningFails", "fseek", DESTINATION, FIRST, WRITE, TABLE_TORN},
    {"WriteIsTorn", "fwrite", DESTINATION, FIRST, WRITE, TABLE_TORN},
    {"DestinationFlushFails", "fflush", DESTINATION, FIRST, WRITE, TABLE_TORN},
    {"DestinationCloseFails", "fclose", DESTINATION, FIRST, WRITE, TABLE_TORN},
    {"SourceCloseFailsAfterTheCopy", "fclose", SOURCE, FIRST, NO_MESSAGE, COPY_STANDS},
};

// The C library calls that the page's host sees no call of its own for.
const struct {
    const char *function;
    const char *why;
} NOT_ON_THE_PAGE_HOST[] = {
    {"calloc", "the page's tool takes its memory from its own heap, which no call of the host's "
               "gives"},
    {"fflush", "the page's tool writes its table through in one write, leaving a flush nothing "
               "to write: WriteIsTorn fails that write"},
    {"fstat", "the page's tool asks its host what it opened through the call that also tells "
              "its C library whether a stream is a terminal, which no file's fault touches"},
    {"fdopen", "the page's tool makes its streams in its own memory, with no call of the host's"},
};

// Empty if `function` fails where the tool under test runs, else why not.
std::string whyItCannotFail(const std::string &function)
{
    for (const auto &call : NOT_ON_THE_PAGE_HOST) {
        if (toolSetting().faultHost && function == call.function) {
            return call.why;
        }
    }
    return "";
}

void PrintTo(const FaultCase &c, std::ostream *out)
{
    *out << c.name;
}

std::string fileName(FileRole role, const Transfer &transfer)
{
    switch (role) {
    case THE_PC_FILE:
        return PC_FILE;
    case THE_MAC_FILE:
        return MAC_FILE;
    case SOURCE:
        return transfer.pcToMac ? PC_FILE : MAC_FILE;
    case DESTINATION:
        return transfer.pcToMac ? MAC_FILE : PC_FILE;
    default:
        return "";
    }
}

// Only what the failure lets the tool ask for is typed.
std::string input(const Transfer &transfer, Message message)
{
    std::string text = transfer.pcToMac ? "1" : "2";
    if (message != MEMORY) {
        text += std::string(" ") + PC_FILE + " " + MAC_FILE;
    }
    if (message != MEMORY && message != PC_OPEN && message != MAC_OPEN) {
        text += transfer.pcStart == ORIGINAL ? " 1" : " 2";
    }
    return text + " 3\n";
}

std::string expectedOutput(const Transfer &transfer, Message message)
{
    const bool pcToMac = transfer.pcToMac;
    switch (message) {
    case MEMORY:
        return START + THANKS + NO_MEMORY + NOTICE + END;
    case PC_OPEN:
        return START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END;
    case MAC_OPEN:
        return START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END;
    case READ:
        return START + COPIED + (pcToMac ? PC_READ_FAILED : MAC_READ_FAILED) + NOTICE + END;
    case WRITE:
        return START + COPIED + (pcToMac ? MAC_WRITE_FAILED : PC_WRITE_FAILED) + NOTICE + END;
    default:
        return START + COPIED + END;
    }
}

// The calls a good run of the transfer makes, from the fault library's
// trace, so that the cases follow the tool if its calls change.
const std::vector<std::string> &goodRunCalls(const Transfer &transfer)
{
    static std::map<std::string, std::vector<std::string>> traces;
    std::vector<std::string> &calls = traces[transfer.name];
    if (calls.empty()) {
        FolderImage after;
        const ToolRun run = runTool(standardFolder(), input(transfer, NO_MESSAGE), &after);
        EXPECT_TRUE(cleanRun(run, 0)) << "the good run failed";
        EXPECT_EQ(expectedOutput(transfer, NO_MESSAGE), run.output) << "the good run failed";
        calls = run.calls;
    }
    return calls;
}

// The number, among all calls of `function`, of the first or last one on
// `file` in the trace; 0 if there is none.
unsigned callNumber(const std::vector<std::string> &calls, const std::string &function,
                    const std::string &file, Which which)
{
    unsigned found = 0;
    for (const std::string &call : calls) {
        std::istringstream fields(call);
        std::string calledFunction;
        unsigned number = 0;
        std::string calledFile;
        fields >> calledFunction >> number >> calledFile;
        if (calledFunction == function && calledFile == file && (found == 0 || which == LAST)) {
            found = number;
        }
    }
    return found;
}

// `after` with the bytes of the table at `start` taken from `before`: equal
// to `before` only if nothing outside that table changed.
std::string outsideTable(const std::string &before, const std::string &after, std::size_t start,
                         std::size_t bytes)
{
    std::string masked = after;
    if (masked.size() >= start + bytes && before.size() >= start + bytes) {
        masked.replace(start, bytes, before, start, bytes);
    }
    return masked;
}

// Runs `transfer` in a folder of `before` with call `number` of `c`'s
// function made to fail, and checks what `c` says should follow; false if
// any check failed.
bool faultRunPasses(const Transfer &transfer, const FaultCase &c, unsigned number,
                    const FolderImage &before)
{
    const std::string call = c.function + (" " + std::to_string(number));
    SCOPED_TRACE(std::string(transfer.name) + ", " + call + " (on " + fileName(c.file, transfer) +
                 ") made to fail, as in the case " + c.name);
    RunOptions options;
    options.fault = call;
    FolderImage after;
    const ToolRun run = runTool(before, input(transfer, c.message), &after, options);

    bool passes = true;
    const std::string made = call + " " + fileName(c.file, transfer);
    passes = passes && run.faultMade == made;
    EXPECT_EQ(run.faultMade, made) << "the tool made no call " << made << " to fail";
    // Every failure the tool reports ends in the notice, and the status 1.
    const testing::AssertionResult clean = cleanRun(run, c.message == NO_MESSAGE ? 0 : 1);
    passes = passes && clean;
    EXPECT_TRUE(clean);
    const std::string expectedText = expectedOutput(transfer, c.message);
    passes = passes && run.output == expectedText;
    EXPECT_EQ(expectedText, run.output)
        << "In the diff, - is what a user should see, + what the tool printed.";
    FolderImage expected = before;
    if (c.outcome == COPY_STANDS) {
        if (transfer.pcToMac) {
            modelPcToMac(expected, PC_FILE, MAC_FILE, transfer.pcStart);
        } else {
            modelMacToPc(expected, PC_FILE, MAC_FILE, transfer.pcStart);
        }
    }
    const std::string destination = fileName(DESTINATION, transfer);
    if (c.outcome == TABLE_TORN && after.count(destination) == 1) {
        // Whatever the torn write left in the table, the rest of the
        // file must be as it was.
        const bool macTable = transfer.pcToMac;
        after[destination] =
            outsideTable(before.at(destination), after.at(destination),
                         static_cast<std::size_t>(macTable ? MAC_TABLE_OFFSET : transfer.pcStart),
                         macTable ? MAC_TABLE_BYTES : PC_TABLE_BYTES);
    }
    const testing::AssertionResult same =
        sameFolder(after, expected, {{PC_FILE, AS_PC_FILE}, {MAC_FILE, AS_MAC_FILE}});
    EXPECT_TRUE(same);
    return passes && same;
}

class InjectedFault : public testing::TestWithParam<FaultCase> {};

TEST_P(InjectedFault, IsReportedAndLosesNothing)
{
    const FaultCase &c = GetParam();
    if (!toolSetting().faultLibrary) {
        GTEST_SKIP() << "the tool under test runs without the fault library";
    }
    const std::string whyNot = whyItCannotFail(c.function);
    if (!whyNot.empty()) {
        GTEST_SKIP() << whyNot;
    }
    for (const Transfer &transfer : TRANSFERS) {
        SCOPED_TRACE(transfer.name);
        const std::string file = fileName(c.file, transfer);
        const unsigned number = callNumber(goodRunCalls(transfer), c.function, file, c.which);
        ASSERT_NE(number, 0U) << "a good run makes no call of " << c.function << " on " << file;
        (void)faultRunPasses(transfer, c, number, standardFolder());
    }
}

std::string faultName(const testing::TestParamInfo<FaultCase> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Calls, InjectedFault, testing::ValuesIn(FAULTS), faultName);

// Each transfer's trace in this many parts, which run side by side.
const unsigned PARTS = 4;
// A part stops after this many failing runs: one fault in the tool fails
// many calls alike.
const unsigned FAILING_RUNS_SHOWN = 3;

// The case of FAULTS that says what follows when `function` fails on
// `file` in `transfer`; null if none does.
const FaultCase *caseFor(const std::string &function, const std::string &file,
                         const Transfer &transfer)
{
    for (const FaultCase &c : FAULTS) {
        if (function == c.function && file == fileName(c.file, transfer)) {
            return &c;
        }
    }
    return nullptr;
}

class FaultAtEveryCall : public testing::TestWithParam<unsigned> {};

TEST_P(FaultAtEveryCall, IsReportedAndLosesNothing)
{
    if (!toolSetting().faultLibrary) {
        GTEST_SKIP() << "the tool under test runs without the fault library";
    }
    const Transfer &transfer = TRANSFERS[GetParam() / PARTS];
    const unsigned part = GetParam() % PARTS;
    const std::vector<std::string> &calls = goodRunCalls(transfer);
    ASSERT_FALSE(calls.empty()) << "the fault library traced no call of a good " << transfer.name;
    // Only the files a transfer needs: the runs are many.
    const FolderImage standard = standardFolder();
    const FolderImage files = {{PC_FILE, standard.at(PC_FILE)}, {MAC_FILE, standard.at(MAC_FILE)}};
    unsigned failing = 0;
    const std::size_t end = (part + 1) * calls.size() / PARTS;
    for (std::size_t i = part * calls.size() / PARTS; i < end; ++i) {
        std::istringstream fields(calls[i]);
        std::string function;
        unsigned number = 0;
        std::string file;
        fields >> function >> number >> file;
        const FaultCase *c = caseFor(function, file, transfer);
        if (c == nullptr) {
            ADD_FAILURE() << transfer.name << ": no case of FAULTS in tests/fault_test.cpp says "
                          << "what should follow when " << calls[i] << " fails (call " << i + 1
                          << " of a good run); add one";
            continue;
        }
        if (!faultRunPasses(transfer, *c, number, files) && ++failing == FAILING_RUNS_SHOWN) {
            ADD_FAILURE() << transfer.name << ": stopped after " << failing
                          << " failing runs; calls " << i + 2 << " to " << end
                          << " of the good run were not made to fail";
            return;
        }
    }
}

std::string partName(const testing::TestParamInfo<unsigned> &info)
{
    return std::string(TRANSFERS[info.param / PARTS].name) + "Part" +
           std::to_string(info.param % PARTS + 1) + "Of" + std::to_string(PARTS);
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FaultAtEveryCall,
                         testing::Range(0U, static_cast<unsigned>(std::size(TRANSFERS)) * PARTS),
                         partName);

struct Attempt {
    std::string input;
    std::string output;  ///< after the cycle's prompt
};

// Room for standard input, output and error, the two files of a transfer
// and one more: two files left open by the failed transfers before it leave
// the good copy no room for its Mac file. The fault library's report, open
// from the start, takes one more.
const unsigned FEW_OPEN_FILES = 6;

TEST(FilesReleased, ManyFailedTransfersLeaveRoomForAGoodOne)
{
    if (toolSetting().windowsConsole) {
        GTEST_SKIP() << "a limit on open files is a POSIX setting";
    }
    if (toolSetting().underNode) {
        GTEST_SKIP() << "the page's host sets no limit on open files, and Node.js, which runs it "
                        "here, cannot start with six: its event loop needs more";
    }
    const Attempt failing[] = {
        {"1 nothing.exe data.bin", THANKS + NAMES + PC_OPEN_FAILED},
        {"2 game.exe nothing.bin", THANKS + NAMES + MAC_OPEN_FAILED},
        {"1 game.exe folder", THANKS + NAMES + MAC_OPEN_FAILED},
        {"1 folder data.bin", THANKS + NAMES + PC_OPEN_FAILED},
        {"2 game.exe folder", THANKS + NAMES + MAC_OPEN_FAILED},
        {"1 game.exe /dev/full", THANKS + NAMES + MAC_OPEN_FAILED},
        {"2 /dev/full data.bin", THANKS + NAMES + PC_OPEN_FAILED},
        {"2 " + NAME_31 + "y data.bin", THANKS + NAMES + PC_NAME_TOO_LONG},
        {"1 game.exe " + NAME_31 + "y", THANKS + NAMES + MAC_NAME_TOO_LONG},
        {"1 short.exe data.bin 1", COPIED + PC_READ_FAILED},
        {"2 game.exe inside.bin 2", COPIED + MAC_READ_FAILED},
    };
    std::string input;
    std::string output = BANNER;
    for (int round = 0; round < 3; ++round) {
        for (const Attempt &attempt : failing) {
            input += attempt.input + "\n";
            output += CYCLE + attempt.output + NOTICE;
        }
    }
    input += "1 game.exe data.bin 2 3\n";
    output += CYCLE + COPIED + END;

    RunOptions options;
    options.openFileLimit = FEW_OPEN_FILES + (toolSetting().faultLibrary ? 1 : 0);
    FolderImage after;
    const ToolRun run = runTool(standardFolder(), input, &after, options);
    FolderImage expected = standardFolder();
    modelPcToMac(expected, "game.exe", "data.bin", OSTREL);

    EXPECT_TRUE(cleanRun(run, 1));
    // Long: shown from where it goes wrong.
    const std::size_t same = static_cast<std::size_t>(
        std::mismatch(output.begin(), output.end(), run.output.begin(), run.output.end()).first -
        output.begin());
    EXPECT_EQ(output.substr(same, 300), run.output.substr(same, 300))
        << "the output differs from byte " << same << " (- what a user should see, + what the "
        << "tool printed)";
    EXPECT_TRUE(sameFolder(after, expected, {{"game.exe", AS_PC_FILE}, {"data.bin", AS_MAC_FILE}}));
}

}  // namespace
