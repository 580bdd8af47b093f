#ifndef MAP_DATA_TOOL_TESTS_TOOL_RUNNER_H
#define MAP_DATA_TOOL_TESTS_TOOL_RUNNER_H

// Runs the built tool as a user would: in a folder, with standard input fed
// to it, its standard output and standard error collected.

#include <sys/types.h>

#include <string>
#include <vector>

/// How the tool under test is started and what its platform prints.
struct ToolSetting {
    std::vector<std::string> command;  ///< the words that start the tool
    bool windowsConsole = false;       ///< line ends come out as CR LF
    std::string pauseText;             ///< what the final pause prints
};

/// The setting given on the test program's command line.
ToolSetting &toolSetting();

/// What one run of the tool left behind.
struct ToolRun {
    std::string output;
    std::string errors;
    int exitStatus = -1;    ///< -1 unless the tool exited normally
    bool timedOut = false;  ///< it was still running at the time limit and was killed
};

/// A running tool whose standard input is still open.
struct LiveTool {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    int errors = -1;
    ToolRun run;
};

/// Starts the tool in `folder`.
LiveTool startTool(const std::string &folder);

/// Sends `text` to the tool's standard input.
void sendInput(LiveTool &tool, const std::string &text);

/// Collects output until all of it so far is `expected`; false if the tool
/// stops printing, prints something else, or the time runs out first.
bool awaitOutput(LiveTool &tool, const std::string &expected, int timeoutMs);

/// Ends the tool's input, collects the rest of its output and its status.
ToolRun finishTool(LiveTool &tool, int timeoutMs);

/// Runs the tool in `folder` with `input` as its whole standard input.
ToolRun runTool(const std::string &folder, const std::string &input, int timeoutMs = 20000);

/// The console text the tool prints where it prints `text` on Linux:
/// CR LF line ends on a Windows console.
std::string consoleText(const std::string &text);

#endif
