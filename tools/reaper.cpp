// Runs a command so that nothing it starts outlives it. This process is the
// command's subreaper (PR_SET_CHILD_SUBREAPER): a process of the command
// that leaves its process group, its session and its environment is still
// handed to this one when its parent ends, never to init. Once the command
// has ended, whatever of it is left is stopped (TERM, then KILL), named on
// standard error, and FOLDER, the command's scratch space, is removed.
// TERM, INT or HUP sent to this process is passed on to the command, which
// has 30 seconds to end before the rest is stopped all the same; INT from
// the terminal reaches the command by itself. The command finds this
// process's id in MAP_DATA_TOOL_REAPER.
// Usage: reaper FOLDER COMMAND [ARG...]   (FOLDER may be "" for none)
// Exits with the command's status, 128 + N if signal N ended it.
// Built and run by .ci/run and tools/release.sh.

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int SIGNALS[] = {SIGCHLD, SIGTERM, SIGINT, SIGHUP};
const int GRACE_SECONDS = 30;  // for the command, once it is told to end
const int TERM_SECONDS = 5;    // for what is left, before KILL

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The processes below this one, not counting zombies, which their parents
// or this process reap.
std::vector<pid_t> descendants()
{
    std::map<pid_t, std::vector<pid_t>> children;
    DIR *proc = opendir("/proc");
    if (proc == nullptr) {
        std::perror("reaper: /proc");
        return {};
    }
    while (const dirent *entry = readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0) {
            continue;
        }
        std::ifstream file("/proc/" + std::string(entry->d_name) + "/stat");
        std::string stat;
        std::getline(file, stat);
        // "PID (NAME) STATE PPID ...": the name may hold blanks and brackets.
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) {
            continue;  // gone meanwhile
        }
        std::istringstream rest(stat.substr(nameEnd + 1));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        if (state != 'Z') {
            children[static_cast<pid_t>(parent)].push_back(static_cast<pid_t>(pid));
        }
    }
    closedir(proc);
    std::vector<pid_t> found;
    std::vector<pid_t> parents = {getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const pid_t child : children[parent]) {
            found.push_back(child);
            parents.push_back(child);
        }
    }
    return found;
}

std::string commandLine(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::string words((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (char &c : words) {
        c = c == '\0' ? ' ' : c;
    }
    return words.substr(0, 200);
}

// Reaps every child that has ended; notes the command's status.
void reap(pid_t command, int *status, bool *ended)
{
    int got = 0;
    pid_t pid = 0;
    while ((pid = waitpid(-1, &got, WNOHANG)) > 0) {
        if (pid == command) {
            *status = got;
            *ended = true;
        }
    }
}

// Waits up to `ms` milliseconds for a signal; returns it, or 0.
int awaitSignal(const sigset_t &set, long ms, siginfo_t *info)
{
    const timespec wait = {ms / 1000, ms % 1000 * 1000000};
    const int got = sigtimedwait(&set, info, &wait);
    return got > 0 ? got : 0;
}

// Stops everything below this process: TERM first, then KILL until none is
// left. Names what it found.
void stopTheRest(const sigset_t &set, pid_t command, int *status, bool *ended)
{
    std::vector<pid_t> left = descendants();
    if (!left.empty()) {
        std::fprintf(stderr, "== reaper: left running when the run ended, now stopped:\n");
    }
    for (const pid_t pid : left) {
        std::fprintf(stderr, "    %d %s\n", static_cast<int>(pid), commandLine(pid).c_str());
        kill(pid, SIGTERM);
    }
    const double until = now() + TERM_SECONDS;
    siginfo_t info{};
    while (!left.empty() && now() < until) {
        awaitSignal(set, 100, &info);
        reap(command, status, ended);
        left = descendants();
    }
    while (!left.empty()) {
        for (const pid_t pid : left) {
            kill(pid, SIGKILL);
        }
        awaitSignal(set, 50, &info);
        reap(command, status, ended);
        left = descendants();
    }
    // Nothing of it runs any more: only zombies are left to reap.
    int got = 0;
    pid_t pid = 0;
    while ((pid = waitpid(-1, &got, 0)) > 0 || (pid < 0 && errno == EINTR)) {
        if (pid == command) {
            *status = got;
            *ended = true;
        }
    }
}

void removeFolder(const char *folder)
{
    if (folder[0] == '\0') {
        return;
    }
    const pid_t rm = fork();
    if (rm == 0) {
        execlp("rm", "rm", "-rf", "--", folder, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (rm < 0 || waitpid(rm, &status, 0) != rm || status != 0) {
        std::fprintf(stderr, "reaper: could not remove %s\n", folder);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: reaper FOLDER COMMAND [ARG...]\n");
        return 2;
    }
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("reaper: PR_SET_CHILD_SUBREAPER");
        return 1;
    }
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : SIGNALS) {
        sigaddset(&set, signal);
    }
    sigset_t before;
    sigprocmask(SIG_BLOCK, &set, &before);
    // A terminal gone must not end this process before it has stopped the
    // rest: what it writes there is lost, nothing more.
    signal(SIGPIPE, SIG_IGN);
    setenv("MAP_DATA_TOOL_REAPER", std::to_string(getpid()).c_str(), 1);
    const pid_t command = fork();
    if (command < 0) {
        std::perror("reaper: fork");
        return 1;
    }
    if (command == 0) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "reaper: %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    int stoppedBy = 0;
    double deadline = 0;
    while (!ended && (stoppedBy == 0 || now() < deadline)) {
        siginfo_t info{};
        const int got = awaitSignal(set, 1000, &info);
        if (got != 0 && got != SIGCHLD) {
            // A signal from the terminal reached the command too.
            if (info.si_code <= 0) {
                kill(command, got);
            }
            if (stoppedBy == 0) {
                stoppedBy = got;
                deadline = now() + GRACE_SECONDS;
            }
        }
        reap(command, &status, &ended);
    }
    stopTheRest(set, command, &status, &ended);
    removeFolder(argv[1]);
    if (ended && WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (ended && WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return 128 + stoppedBy;
}
