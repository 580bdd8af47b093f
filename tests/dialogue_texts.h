#ifndef MAP_DATA_TOOL_TESTS_DIALOGUE_TEXTS_H
#define MAP_DATA_TOOL_TESTS_DIALOGUE_TEXTS_H

// The tool's console texts as a Linux console shows them, in the pieces the
// expected dialogues are put together from. The pieces are cut where the
// tool waits for an answer: each that follows an answer starts with the
// line end the tool prints after it.

#include <string>

const std::string BANNER = "This is Quorvel's Map Data Tool. \n"
                           "How to use: A vague and incomplete guide.\n"
                           "1) You have to have the pc .exe and the mac thing\n"
                           "in the same folder as this program.\n"
                           "2) Follow the prompts as they come up. Giving bad\n"
                           "input (like too long a string) will not end well.";
const std::string PROMPT = "PC to Mac [1] or Mac to PC [2] or exit [3]? ";
/// A menu cycle, up to its answer.
const std::string CYCLE = "\n\n" + PROMPT;
/// After an invalid menu answer, up to the next: the tool ends the prompt's
/// line before it reads the answer.
const std::string INVALID = "\nSorry, Invalid entry! \n" + PROMPT + "\n";
/// After a menu answer that starts a transfer.
const std::string THANKS = "\nThanks! \n";
const std::string PC_NAME_PROMPT =
    "What is the name of the PC file (including the extension) \n--> ";
const std::string MAC_NAME_PROMPT = "\nCool. Now the Mac one? \n--> ";
const std::string NAMES_TAKEN = "\nThanks for that. ";
const std::string NAMES = PC_NAME_PROMPT + MAC_NAME_PROMPT + NAMES_TAKEN;
const std::string VARIANT =
    "Are you using the original PC map data [1]\nOr, the Ostrel map data [2]?\n--> ";
const std::string WRONG = "No. That's wrong.\n";
/// Everything a transfer that runs to the end prints.
const std::string COPIED = THANKS + NAMES + VARIANT;
const std::string NOTICE = "I'm sorry things didn't work out. ";
/// After the menu answer that exits.
const std::string FAREWELL = "\nWe're through! Awesome. \n";
/// The banner and the first cycle; the last cycle and the farewell.
const std::string START = BANNER + CYCLE;
const std::string END = CYCLE + FAREWELL;

const std::string PC_OPEN_FAILED = "\nOops, couldn't open the PC file! ";
const std::string MAC_OPEN_FAILED = "\nOops, couldn't open the Mac file! ";
const std::string PC_NAME_TOO_LONG = "\nOops, the PC file name is too long! ";
const std::string MAC_NAME_TOO_LONG = "\nOops, the Mac file name is too long! ";
const std::string PC_READ_FAILED = "\nOops, couldn't read the map table from the PC file! ";
const std::string MAC_READ_FAILED = "\nOops, couldn't read the map table from the Mac file! ";
const std::string PC_WRITE_FAILED = "\nOops, couldn't write the map table to the PC file! ";
const std::string MAC_WRITE_FAILED = "\nOops, couldn't write the map table to the Mac file! ";
const std::string NO_MEMORY = "Oops, not enough memory! ";

#endif
