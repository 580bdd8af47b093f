#ifndef MAP_DATA_TOOL_TESTS_TOOL_RUNNER_H
#define MAP_DATA_TOOL_TESTS_TOOL_RUNNER_H

// Runs the built tool as a user would: in a folder, with standard input fed
// to it, its standard output and standard error collected.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "scratch_folder.h"

/// How the tool under test is started and what its platform prints.
struct ToolSetting {
    std::vector<std::string> command;  ///< the words that start the tool
    bool windowsConsole = false;       ///< line ends come out as CR LF
    std::string pauseText;             ///< what the final pause prints
    bool faultLibrary = false;         ///< calls fail and are told as the fault library does it
    bool faultHost = false;            ///< that is the page's host, failing its WASI calls
    bool underNode = false;            ///< the tool is the page's WebAssembly, run by Node.js
    std::string testProgram;           ///< this test program, for the commands a failure gives
    std::string plantedShell;          ///< a Windows program that only says it ran, or empty
};

/// The setting of the tool under test: the build's settings, which it puts
/// in the generated header tool_under_test.h and main() copies here first.
ToolSetting &toolSetting();

/// How one run of the tool differs from a plain one.
struct RunOptions {
    std::string fault;           ///< the call the fault library makes fail: "fread 3"
    unsigned openFileLimit = 0;  ///< if not 0, file descriptors the tool may number
    int closedStream = -1;       ///< 0, 1 or 2: that standard stream starts closed
    /// NAME=VALUE settings to add (or, as NAME alone, to remove) for this run
    std::vector<std::string> environment;
};

/// A tool that prints more than this is stuck in a loop, and is killed.
const std::size_t OUTPUT_LIMIT_BYTES = std::size_t{1} << 22;

/// A tool that has printed nothing, taken no input and used no processor
/// time (its own processes', Wine's and cmd.exe's among them) for this long
/// is hung, and is killed. A slow machine only makes a run slower: it
/// still uses processor time as it goes.
const int IDLE_LIMIT_MS = 60000;

/// A tool whose processes have used this much processor time without
/// ending is stuck in a loop, and is killed; a run takes a small part of it,
/// however busy the machine.
const int PROCESSOR_LIMIT_MS = 60000;

/// Why the runner killed a tool, if it did.
enum Limit { NO_LIMIT, IDLE_LIMIT, PROCESSOR_LIMIT, OUTPUT_LIMIT };

/// What one run of the tool left behind.
struct ToolRun {
    std::string output;
    std::string errors;
    int exitStatus = -1;        ///< -1 unless the tool exited normally
    int signal = 0;             ///< the signal that ended it, if one did
    Limit limitHit = NO_LIMIT;  ///< the limit it was killed at
    int limitMs = 0;            ///< that limit, in milliseconds
    double seconds = 0;         ///< from its start to its end
    /// With the fault library: empty if the tool had closed every file once
    /// and released every staging area at exit, else what went wrong, each
    /// file by name.
    std::string leftBehind;
    /// With the fault library: the calls it counted, in order ("fseek 2 game.exe").
    std::vector<std::string> calls;
    /// With the fault library: the call it made fail, as `calls` names it;
    /// empty if it made none fail.
    std::string faultMade;
};

/// A running tool whose standard input is still open.
struct LiveTool {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    int errors = -1;
    std::string report;  ///< where the fault library reports
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point lastProgress;  ///< output, input or processor time
    long long processorTicks = 0;                        ///< of its processes, at the last look
    std::chrono::steady_clock::time_point lastLook;      ///< at its processor time
    int processorLimitMs = PROCESSOR_LIMIT_MS;
    ToolRun run;
};

/// Starts the tool in `folder`, with standard input, output and error on
/// pipes and no other file open.
LiveTool startTool(const std::string &folder, const RunOptions &options = {});

/// Sends `text` to the tool's standard input, unless it is hung (for
/// `idleMs`, as IDLE_LIMIT_MS says) or stuck first.
void sendInput(LiveTool &tool, const std::string &text, int idleMs = IDLE_LIMIT_MS);

/// Collects output until all of it so far is `expected`; false if the tool
/// stops printing, prints something else, or makes no progress for `idleMs`
/// (as IDLE_LIMIT_MS says) first.
bool awaitOutput(LiveTool &tool, const std::string &expected, int idleMs);

/// Ends the tool's input, collects the rest of its output and its status;
/// kills it once it is hung for `idleMs`, as IDLE_LIMIT_MS says, or stuck.
ToolRun finishTool(LiveTool &tool, int idleMs);

/// Runs the tool in a scratch folder holding `files`, with `input` as its
/// whole standard input; `after` receives what the folder holds then.
ToolRun runTool(const FolderImage &files, const std::string &input, FolderImage *after,
                const RunOptions &options = {});

/// The processor time, in clock ticks, that the process `root` and every
/// process below it have used, with that of the ones they have waited for:
/// under Wine, the Wine processes and the cmd.exe that runs the pause.
long long processorTicks(pid_t root);

/// The words that start the tool, as execvp takes them.
std::vector<char *> toolArguments();

/// The console text the tool prints where it prints `text` on Linux:
/// CR LF line ends on a Windows console.
std::string consoleText(const std::string &text);

#endif
