// The entry point: banner, menu cycles, farewell, the final pause and the
// exit status.

#include <cstdint>
#include <cstdlib>

#include "console/console_io.h"
#include "console/platform.h"
#include "maptable/map_transfer.h"

namespace {

const char *const MENU_PROMPT = "PC to Mac [1] or Mac to PC [2] or exit [3]? ";

// The banner doubles as the help text; its last line is closed by the first
// menu cycle.
void printBanner()
{
    printText("This is Quorvel's Map Data Tool. ");
    lineEnd();
    printText("How to use: A vague and incomplete guide.");
    lineEnd();
    printText("1) You have to have the pc .exe and the mac thing");
    lineEnd();
    printText("in the same folder as this program.");
    lineEnd();
    printText("2) Follow the prompts as they come up. Giving bad");
    lineEnd();
    printText("input (like too long a string) will not end well.");
}

// Reads a menu answer and closes its line. The end of input answers 3, so
// a run whose input runs out still ends.
std::int8_t readMenuAnswer()
{
    std::int8_t answer = 0;
    if (!readDigitAnswer(&answer)) {
        answer = 3;
    }
    lineEnd();
    return answer;
}

// One menu cycle: takes answers until one is valid and acts on it. Returns
// false once the user has chosen to exit; sets `copyFailed` where it reports
// a failed copy.
bool runMenuCycle(bool *copyFailed)
{
    bool running = true;
    lineEnd();
    lineEnd();
    printText(MENU_PROMPT);
    std::int8_t answer = readMenuAnswer();
    while (awaitingChoice) {
        if (answer == 1 || answer == 2) {
            printText("Thanks! ");
            lineEnd();
            awaitingChoice = false;
            if (answer == 1) {
                transferPcToMac();
            } else {
                transferMacToPc();
            }
        } else if (answer == 3) {
            running = false;
            awaitingChoice = false;
        } else {
            printText("Sorry, Invalid entry! ");
            lineEnd();
            printText(MENU_PROMPT);
            lineEnd();
            answer = readMenuAnswer();
        }
    }
    awaitingChoice = true;
    if (transferFailed) {
        printText("I'm sorry things didn't work out. ");
        transferFailed = false;
        *copyFailed = true;
    }
    return running;
}

}  // namespace

int main()
{
    // Started with a standard stream closed (by a service manager, or
    // `>&-`), the tool's first file would take its place and receive the
    // dialogue's text. With nowhere to say so, it stops with the status.
    if (!openStandardStreams()) {
        return EXIT_FAILURE;
    }
    printBanner();
    bool copyFailed = false;
    while (runMenuCycle(&copyFailed)) {
    }
    printText("We're through! Awesome. ");
    lineEnd();
    pauseBeforeExit();
    // A script that pipes the answers in learns of a failed copy as it does
    // from cp or dd: by the status.
    return copyFailed ? EXIT_FAILURE : EXIT_SUCCESS;
}
