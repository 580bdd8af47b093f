// The Windows build at a real console, as a double-click gives it: run on a
// pseudo-terminal, where Wine makes the terminal its console. A name with a
// letter outside ASCII is typed as a user types it, each answer once its
// prompt shows, and the tool must still be waiting at the pause after the
// farewell, until a key is pressed.

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "run_checks.h"
#include "standard_folder.h"
#include "table_model.h"
#include "tool_runner.h"

namespace {

struct Terminal {
    pid_t pid = -1;
    int fd = -1;
    std::string raw;  ///< everything the console wrote
};

Terminal startOnTerminal(const std::string &folder)
{
    std::vector<char *> argv = toolArguments();
    // Tall enough that the dialogue never scrolls.
    winsize size = {};
    size.ws_row = 200;
    size.ws_col = 132;
    // Raw from the start, as Wine's console sets it: keys typed before Wine
    // gets to it must not be echoed or changed by the terminal itself.
    termios raw = {};
    cfmakeraw(&raw);
    Terminal terminal;
    terminal.pid = forkpty(&terminal.fd, nullptr, &raw, &size);
    if (terminal.pid == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return terminal;
}

// What a user sees: the console's text without the escape sequences that
// hide and show the cursor or clear the line, a cursor moved right over
// blank cells as blanks, and line ends without their carriage returns.
std::string screenText(const std::string &raw)
{
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            continue;
        }
        if (raw[i] != '\x1b') {
            text += raw[i];
            continue;
        }
        if (i + 1 < raw.size() && raw[i + 1] == ']') {  // a title: up to BEL
            i = raw.find('\a', i);
            i = i == std::string::npos ? raw.size() : i;
            continue;
        }
        std::size_t end = i + 2;
        while (end < raw.size() && !std::isalpha(static_cast<unsigned char>(raw[end]))) {
            ++end;
        }
        if (end < raw.size() && raw[end] == 'C') {
            const std::string count = raw.substr(i + 2, end - i - 2);
            text.append(count.empty() ? 1 : std::stoul(count), ' ');
        }
        i = end;
    }
    return text;
}

using Clock = std::chrono::steady_clock;

// Whether the tool, or Wine under it, has made progress since `ticks`: new
// processor time. A tool is hung once it has shown nothing new and made no
// progress for IDLE_LIMIT_MS (tool_runner.h), however slow the machine.
bool usedProcessor(pid_t pid, long long *ticks)
{
    const long long now = processorTicks(pid);
    const bool used = now != *ticks;
    *ticks = now;
    return used;
}

// Reads what the console writes until the screen shows `expected`; false
// if it shows something else, or the tool is hung first.
bool awaitScreen(Terminal &terminal, const std::string &expected)
{
    auto lastProgress = Clock::now();
    long long ticks = processorTicks(terminal.pid);
    while (Clock::now() - lastProgress < std::chrono::milliseconds(IDLE_LIMIT_MS)) {
        const std::string screen = screenText(terminal.raw);
        if (screen == expected) {
            return true;
        }
        if (screen.size() > expected.size() || expected.compare(0, screen.size(), screen) != 0) {
            return false;
        }
        pollfd ready = {terminal.fd, POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t got = read(terminal.fd, buffer, sizeof buffer);
            if (got <= 0) {
                return false;  // the tool has gone
            }
            terminal.raw.append(buffer, static_cast<std::size_t>(got));
            lastProgress = Clock::now();
        } else if (usedProcessor(terminal.pid, &ticks)) {
            lastProgress = Clock::now();
        }
    }
    return false;
}

void type(Terminal &terminal, const std::string &keys)
{
    ASSERT_EQ(write(terminal.fd, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// Whether the tool ends within `ms`, or, `untilHung`, before it has made no
// progress for `ms`; if it does, its exit status goes to `status` (-1 if it
// did not exit normally).
bool endsWithin(pid_t pid, int ms, int *status, bool untilHung = false)
{
    long long ticks = processorTicks(pid);
    for (int waited = 0; waited <= ms; waited += 50) {
        int how = 0;
        if (waitpid(pid, &how, WNOHANG) == pid) {
            *status = WIFEXITED(how) ? WEXITSTATUS(how) : -1;
            return true;
        }
        if (untilHung && waited % 500 == 0 && usedProcessor(pid, &ticks)) {
            waited = 0;
        }
        usleep(50 * 1000);
    }
    return false;
}

TEST(Console, TypedNameOutsideAsciiOpensItsFileAndThePauseWaitsForAKey)
{
    if (!toolSetting().windowsConsole) {
        GTEST_SKIP() << "the console and its code page are the Windows build's";
    }
    FolderImage expected = standardFolder();
    const std::string folder = makeScratchFolder();
    writeFolder(folder, expected);
    modelPcToMac(expected, "game.exe", ACCENTED_NAME, OSTREL);

    Terminal terminal = startOnTerminal(folder);
    ASSERT_GT(terminal.pid, 0);
    // The console echoes each answer and the line end typed after it.
    const struct {
        std::string shown;
        std::string typed;
    } steps[] = {
        {START, "1\r"},
        {"1\n" + THANKS + PC_NAME_PROMPT, "game.exe\r"},
        {"game.exe\n" + MAC_NAME_PROMPT, ACCENTED_NAME + "\r"},
        {ACCENTED_NAME + "\n" + NAMES_TAKEN + VARIANT, "2\r"},
        {"2\n" + CYCLE, "3\r"},
        {"3\n" + FAREWELL + toolSetting().pauseText, ""},
    };
    std::string screen;
    bool allShown = true;
    for (const auto &step : steps) {
        screen += step.shown;
        allShown = awaitScreen(terminal, screen);
        if (!allShown) {
            const std::string &raw = terminal.raw;
            ADD_FAILURE() << "waited for: " << step.shown
                          << "\nthe screen shows: " << screenText(raw) << "\nthe console's last "
                          << testing::PrintToString(
                                 raw.substr(raw.size() - std::min<std::size_t>(raw.size(), 600)));
            break;
        }
        type(terminal, step.typed);
    }
    int status = -1;
    const bool endedAtThePause = endsWithin(terminal.pid, 1000, &status);
    EXPECT_FALSE(allShown && endedAtThePause) << "the tool did not wait at the pause";
    if (allShown && !endedAtThePause) {
        type(terminal, "x");
    }
    if (!endedAtThePause &&
        !endsWithin(terminal.pid, allShown ? IDLE_LIMIT_MS : 0, &status, true)) {
        kill(terminal.pid, SIGKILL);
        waitpid(terminal.pid, nullptr, 0);
    }
    close(terminal.fd);
    const FolderImage after = readFolder(folder);
    removeScratchFolder(folder);

    EXPECT_EQ(status, 0) << "the tool did not end with status 0 after a key at the pause";
    EXPECT_TRUE(
        sameFolder(after, expected, {{"game.exe", AS_PC_FILE}, {ACCENTED_NAME, AS_MAC_FILE}}));
}

}  // namespace
