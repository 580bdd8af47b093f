#include "tool_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

ToolSetting &toolSetting()
{
    static ToolSetting setting;
    return setting;
}

static void failHard(const char *what)
{
    std::perror(what);
    std::abort();
}

std::vector<char *> toolArguments()
{
    std::vector<char *> words;
    for (std::string &word : toolSetting().command) {
        words.push_back(&word[0]);
    }
    words.push_back(nullptr);
    return words;
}

// Closes every file descriptor above standard error, so that the tool
// starts with none but the three it is given.
static void closeOtherFiles()
{
#ifdef __linux__
    if (close_range(3, ~0U, 0) == 0) {
        return;
    }
#endif
    for (int fd = 3; fd < 1024; ++fd) {
        close(fd);
    }
}

// A new empty file for the fault library's report.
static std::string makeReportFile()
{
    std::string path = temporaryFolder() + "/map-data-tool-report-XXXXXX";
    const int fd = mkstemp(&path[0]);
    if (fd < 0) {
        failHard("mkstemp");
    }
    close(fd);
    return path;
}

// In the child, between fork and exec: the fault library's settings and the
// limit on open files.
static void prepareRun(const RunOptions &options, const std::string &report)
{
    if (!report.empty()) {
        setenv("MAP_DATA_TOOL_FAULT_REPORT", report.c_str(), 1);
    }
    if (!options.fault.empty()) {
        setenv("MAP_DATA_TOOL_FAULT", options.fault.c_str(), 1);
    }
    for (const std::string &setting : options.environment) {
        const std::size_t equals = setting.find('=');
        if (equals == std::string::npos) {
            unsetenv(setting.c_str());
        } else {
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
    }
    if (options.openFileLimit != 0) {
        const rlimit limit = {options.openFileLimit, options.openFileLimit};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            _exit(126);
        }
    }
}

LiveTool startTool(const std::string &folder, const RunOptions &options)
{
    int in[2];
    int out[2];
    int err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        failHard("pipe");
    }
    std::vector<char *> argv = toolArguments();
    const std::string report = toolSetting().faultLibrary ? makeReportFile() : "";
    const pid_t pid = fork();
    if (pid < 0) {
        failHard("fork");
    }
    if (pid == 0) {
        if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0 ||
            chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        closeOtherFiles();
        if (options.closedStream >= 0) {
            close(options.closedStream);
        }
        prepareRun(options, report);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // The tool may stop reading early; a write to it must then fail, not
    // kill the test program.
    signal(SIGPIPE, SIG_IGN);
    LiveTool tool;
    tool.pid = pid;
    tool.input = in[1];
    tool.output = out[0];
    tool.errors = err[0];
    tool.report = report;
    tool.started = std::chrono::steady_clock::now();
    tool.lastProgress = tool.started;
    tool.lastLook = tool.started;
    return tool;
}

using Clock = std::chrono::steady_clock;

long long processorTicks(pid_t root)
{
    std::map<pid_t, std::vector<pid_t>> children;
    std::map<pid_t, long long> ticks;
    DIR *proc = opendir("/proc");
    if (proc == nullptr) {
        return 0;
    }
    while (const dirent *entry = readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0) {
            continue;
        }
        std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        std::getline(file, stat);
        // "PID (NAME) STATE PPID ..."; the name may hold blanks and brackets.
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) {
            continue;  // gone meanwhile
        }
        std::istringstream fields(stat.substr(nameEnd + 1));
        std::string skip;
        long parent = 0;
        long long user = 0;
        long long system = 0;
        long long childrenUser = 0;
        long long childrenSystem = 0;
        fields >> skip >> parent;
        for (int field = 5; field < 14; ++field) {
            fields >> skip;
        }
        fields >> user >> system >> childrenUser >> childrenSystem;
        children[static_cast<pid_t>(parent)].push_back(static_cast<pid_t>(pid));
        ticks[static_cast<pid_t>(pid)] = user + system + childrenUser + childrenSystem;
    }
    closedir(proc);
    long long total = 0;
    std::vector<pid_t> below = {root};
    while (!below.empty()) {
        const pid_t pid = below.back();
        below.pop_back();
        total += ticks[pid];
        below.insert(below.end(), children[pid].begin(), children[pid].end());
    }
    return total;
}

// Moves whatever is ready on the tool's output and error pipes into `run`,
// and as much of `pending` into its input as it takes, waiting up to
// `waitMs`. Returns false once both output pipes have closed.
static bool pump(LiveTool &tool, std::string &pending, int waitMs)
{
    pollfd fds[3] = {{tool.output, POLLIN, 0},
                     {tool.errors, POLLIN, 0},
                     {pending.empty() ? -1 : tool.input, POLLOUT, 0}};
    if (tool.output < 0 && tool.errors < 0) {
        return false;
    }
    if (poll(fds, 3, waitMs) < 0 && errno != EINTR) {
        failHard("poll");
    }
    int *ends[2] = {&tool.output, &tool.errors};
    std::string *sinks[2] = {&tool.run.output, &tool.run.errors};
    for (int i = 0; i < 2; ++i) {
        if (fds[i].revents != 0) {
            char buffer[4096];
            const ssize_t got = read(*ends[i], buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else {
                close(*ends[i]);
                *ends[i] = -1;
            }
        }
    }
    if (fds[2].revents != 0) {
        const ssize_t put = write(tool.input, pending.data(), pending.size());
        if (put > 0) {
            pending.erase(0, static_cast<size_t>(put));
        } else {
            pending.clear();  // the tool has closed its input
        }
    }
    return tool.output >= 0 || tool.errors >= 0;
}

// Pumps for a moment and judges the tool's progress: output, input taken
// and processor time are progress; none for `idleMs` is a hang. Returns
// false once both output pipes have closed or a limit is hit (in
// tool.run.limitHit).
static bool pumpWhileProgressing(LiveTool &tool, std::string &pending, int idleMs)
{
    if (tool.run.limitHit != NO_LIMIT) {
        return false;
    }
    const std::size_t printed = tool.run.output.size() + tool.run.errors.size();
    const std::size_t unsent = pending.size();
    const bool open = pump(tool, pending, 250);
    const Clock::time_point now = Clock::now();
    if (tool.run.output.size() + tool.run.errors.size() != printed || pending.size() != unsent) {
        tool.lastProgress = now;
    }
    // Processor time is looked at only while the run prints nothing, once a
    // second: a look reads every process's /proc/PID/stat, some 8 ms.
    if (open && now - tool.lastProgress >= std::chrono::seconds(1) &&
        now - tool.lastLook >= std::chrono::seconds(1)) {
        const long long ticks = processorTicks(tool.pid);
        if (ticks != tool.processorTicks) {
            tool.lastProgress = now;
            tool.processorTicks = ticks;
        }
        tool.lastLook = now;
    }
    const long long usedMs = tool.processorTicks * 1000 / sysconf(_SC_CLK_TCK);
    if (!open) {
        return false;
    }
    if (tool.run.output.size() >= OUTPUT_LIMIT_BYTES) {
        tool.run.limitHit = OUTPUT_LIMIT;
    } else if (usedMs > tool.processorLimitMs) {
        tool.run.limitHit = PROCESSOR_LIMIT;
        tool.run.limitMs = tool.processorLimitMs;
    } else if (now - tool.lastProgress > std::chrono::milliseconds(idleMs)) {
        tool.run.limitHit = IDLE_LIMIT;
        tool.run.limitMs = idleMs;
    }
    return tool.run.limitHit == NO_LIMIT;
}

void sendInput(LiveTool &tool, const std::string &text, int idleMs)
{
    std::string pending = text;
    while (!pending.empty() && pumpWhileProgressing(tool, pending, idleMs)) {
    }
}

bool awaitOutput(LiveTool &tool, const std::string &expected, int idleMs)
{
    std::string nothing;
    while (tool.run.output.size() < expected.size() &&
           expected.compare(0, tool.run.output.size(), tool.run.output) == 0 &&
           pumpWhileProgressing(tool, nothing, idleMs)) {
    }
    return tool.run.output == expected;
}

// Takes what the fault library found into `run`. The library opens its
// report as it loads, before the tool can use up its file descriptors, and
// writes it at the tool's normal exit, up to its last line; an empty report
// means it never loaded.
static void readReport(const std::string &report, ToolRun &run)
{
    std::ifstream file(report);
    std::string line;
    if (!std::getline(file, line) || line != "fault library loaded") {
        run.leftBehind = "no report from the fault library: it never loaded into the tool under "
                         "test (see LD_PRELOAD in MAP_DATA_TOOL_COMMAND)";
        return;
    }
    std::vector<std::string> leftOpen;
    std::vector<std::string> closedTwice;
    std::string areasLeft = "0";
    bool complete = false;
    const std::string openMark = "file left open: ";
    const std::string twiceMark = "file closed twice: ";
    const std::string areasMark = "staging areas left: ";
    const std::string faultMark = "call made to fail: ";
    while (std::getline(file, line)) {
        if (line.compare(0, openMark.size(), openMark) == 0) {
            leftOpen.push_back(line.substr(openMark.size()));
        } else if (line.compare(0, twiceMark.size(), twiceMark) == 0) {
            closedTwice.push_back(line.substr(twiceMark.size()));
        } else if (line.compare(0, areasMark.size(), areasMark) == 0) {
            areasLeft = line.substr(areasMark.size());
        } else if (line.compare(0, faultMark.size(), faultMark) == 0) {
            run.faultMade = line.substr(faultMark.size());
        } else if (line == "report complete") {
            complete = true;
        } else {
            run.calls.push_back(line);
        }
    }
    std::vector<std::string> problems;
    if (!complete) {
        problems.push_back("the fault library loaded, but the tool never reached the normal exit "
                           "where it reports what the tool left open");
    }
    for (const auto &kind : {std::make_pair("files left open", &leftOpen),
                             std::make_pair("files closed twice", &closedTwice)}) {
        if (!kind.second->empty()) {
            std::string names;
            for (const std::string &name : *kind.second) {
                names += (names.empty() ? "" : ", ") + name;
            }
            problems.push_back(kind.first + (": " + names));
        }
    }
    if (areasLeft != "0") {
        problems.push_back("staging areas left: " + areasLeft);
    }
    for (const std::string &problem : problems) {
        run.leftBehind += (run.leftBehind.empty() ? "" : "; ") + problem;
    }
}

ToolRun finishTool(LiveTool &tool, int idleMs)
{
    close(tool.input);
    tool.input = -1;
    std::string nothing;
    // A tool that prints without end is as stuck as one that waits forever.
    while (pumpWhileProgressing(tool, nothing, idleMs)) {
    }
    if (tool.run.limitHit != NO_LIMIT) {
        kill(tool.pid, SIGKILL);
        for (int *end : {&tool.output, &tool.errors}) {
            if (*end >= 0) {
                close(*end);
                *end = -1;
            }
        }
    }
    int status = 0;
    while (waitpid(tool.pid, &status, 0) < 0 && errno == EINTR) {
    }
    tool.run.seconds = std::chrono::duration<double>(Clock::now() - tool.started).count();
    tool.run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    tool.run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (!tool.report.empty()) {
        readReport(tool.report, tool.run);
        unlink(tool.report.c_str());
    }
    return tool.run;
}

ToolRun runTool(const FolderImage &files, const std::string &input, FolderImage *after,
                const RunOptions &options)
{
    const std::string folder = makeScratchFolder();
    writeFolder(folder, files);
    LiveTool tool = startTool(folder, options);
    sendInput(tool, input);
    const ToolRun run = finishTool(tool, IDLE_LIMIT_MS);
    *after = readFolder(folder);
    removeScratchFolder(folder);
    return run;
}

std::string consoleText(const std::string &text)
{
    if (!toolSetting().windowsConsole) {
        return text;
    }
    std::string converted;
    for (const char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}
