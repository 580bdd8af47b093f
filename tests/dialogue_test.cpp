// End-to-end cases: the tool run in a folder of fixture files with a given
// standard input; its whole output and every file in the folder compared
// with what a user should see.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "run_checks.h"
#include "standard_folder.h"
#include "table_model.h"
#include "tool_runner.h"

namespace {

// POSIX_DEVICES: a POSIX system's devices, which the page's folder lacks.
enum Platforms { EVERY_PLATFORM, POSIX_ONLY, WINDOWS_ONLY, POSIX_DEVICES };

struct DialogueCase {
    const char *name;
    std::string input;
    std::string output;        ///< as a Linux console shows it
    int exitStatus;            ///< 1 once a copy failed, else 0
    std::vector<Copy> copies;  ///< what the files should go through
    Platforms platforms = EVERY_PLATFORM;
};

const std::string LONG_NAME(5000, 'n');

const DialogueCase CASES[] = {
    {"ExitAtOnce", "3\n", START + FAREWELL, 0, NOTHING_COPIED},
    {"InvalidAnswers", "0\n4\na\n-\n\xC8\n  \n\t3\n",
     START + INVALID + INVALID + INVALID + INVALID + INVALID + FAREWELL, 0, NOTHING_COPIED},
    {"TwoInvalidThenCopy", "x\n9\n1\ngame.exe\ndata.bin\n1\n3\n",
     START + INVALID + INVALID + COPIED + END, 0,
     copying(pcToMac("game.exe", "data.bin", ORIGINAL))},
    {"PcToMacOriginalTypedAhead", "1 game.exe data.bin 1 3\n", START + COPIED + END, 0,
     copying(pcToMac("game.exe", "data.bin", ORIGINAL))},
    {"PcToMacOstrel", "1\ngame.exe\ndata.bin\n2\n3\n", START + COPIED + END, 0,
     copying(pcToMac("game.exe", "data.bin", OSTREL))},
    {"MacToPcOriginal", "2\ngame.exe\ndata.bin\n1\n3\n", START + COPIED + END, 0,
     copying(macToPc("game.exe", "data.bin", ORIGINAL))},
    {"MacToPcOstrel", "2 game.exe data.bin 2 3\n", START + COPIED + END, 0,
     copying(macToPc("game.exe", "data.bin", OSTREL))},
    {"CrLfLineEnds", "2\r\ngame.exe\r\ndata.bin\r\n2\r\n3\r\n", START + COPIED + END, 0,
     copying(macToPc("game.exe", "data.bin", OSTREL))},
    {"NameWithABlankIsTwoWords", "1\ngame.exe data.bin\n2\n3\n", START + COPIED + END, 0,
     copying(pcToMac("game.exe", "data.bin", OSTREL))},
    // The 2 typed after the 1 names the PC file.
    {"MenuAnswersTypedTogether", "12 data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    // The 2 after the variant's 1 is the next menu answer: a round trip.
    {"VariantAnswersTypedTogether", "1 game.exe data.bin 12 game.exe data.bin 1 3\n",
     START + COPIED + CYCLE + COPIED + END, 0,
     copying(pcToMac("game.exe", "data.bin", ORIGINAL), macToPc("game.exe", "data.bin", ORIGINAL))},
    // Each copy reads the files as the copies before it left them: last.exe
    // gets game.exe's original table by way of data.bin.
    {"CopiesReadWhatEarlierCopiesWrote",
     "1 game.exe data.bin 1 2 last.exe data.bin 1 1 game.exe data.bin 2 3\n",
     START + COPIED + CYCLE + COPIED + CYCLE + COPIED + END, 0,
     copying(pcToMac("game.exe", "data.bin", ORIGINAL), macToPc("last.exe", "data.bin", ORIGINAL),
             pcToMac("game.exe", "data.bin", OSTREL))},
    {"WrongVariantAnswers", "1 game.exe data.bin 0 3 x \xC8 2 3\n",
     START + COPIED + WRONG + VARIANT + WRONG + VARIANT + WRONG + VARIANT + WRONG + VARIANT + END,
     0, copying(pcToMac("game.exe", "data.bin", OSTREL))},
    {"PcFileMissing", "1 nothing.exe data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"MacFileMissing", "2 game.exe nothing.bin 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"BothFilesMissing", "2 nothing.exe nothing.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    // A file is no folder: a name that goes on past it names nothing.
    {"PcNameWithATrailingSlash", "1 game.exe/ data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"MacPathThroughAFile", "2 game.exe data.bin/data.bin 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    // The folder above the tool's holds no game.exe of the user's.
    {"PcNameLeadingOutOfTheFolder", "1 ../game.exe data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"NoticeOnlyAfterTheFailure", "1 nothing.exe data.bin 1 game.exe data.bin 1 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + CYCLE + COPIED + END, 1,
     copying(pcToMac("game.exe", "data.bin", ORIGINAL))},
    {"MacEndingBeforeItsTableGrows", "1 game.exe before.bin 1 3\n", START + COPIED + END, 0,
     copying(pcToMac("game.exe", "before.bin", ORIGINAL))},
    {"MacEndingInsideItsTableGrows", "1 game.exe inside.bin 2 3\n", START + COPIED + END, 0,
     copying(pcToMac("game.exe", "inside.bin", OSTREL))},
    {"PcEndingInsideItsTableGrows", "2 short.exe data.bin 1 3\n", START + COPIED + END, 0,
     copying(macToPc("short.exe", "data.bin", ORIGINAL))},
    {"PcEndingBeforeItsTableGrows", "2 short.exe data.bin 2 3\n", START + COPIED + END, 0,
     copying(macToPc("short.exe", "data.bin", OSTREL))},
    // The first copy grows short.exe to the end of its original table; the
    // Ostrel table lies past that end, whatever room the file took to grow.
    {"PcGrownByACopyEndsAtItsNewEnd", "2 short.exe data.bin 1 1 short.exe data.bin 2 3\n",
     START + COPIED + CYCLE + COPIED + PC_READ_FAILED + NOTICE + END, 1,
     copying(macToPc("short.exe", "data.bin", ORIGINAL))},
    {"PcEndingAfterLastRecordIsReadWhole", "1 last.exe data.bin 2 3\n", START + COPIED + END, 0,
     copying(pcToMac("last.exe", "data.bin", OSTREL))},
    {"PcEndingAfterLastRecordGainsLastSpareBytes", "2 last.exe data.bin 2 3\n",
     START + COPIED + END, 0, copying(macToPc("last.exe", "data.bin", OSTREL))},

    // End of input: the menu takes it as exit; a transfer stops quietly.
    {"NoInputAtAll", "", START + FAREWELL, 0, NOTHING_COPIED},
    {"InputEndsAfterInvalidAnswer", "x", START + INVALID + FAREWELL, 0, NOTHING_COPIED},
    {"InputEndsAtPcName", "1\n", START + THANKS + PC_NAME_PROMPT + NOTICE + END, 1, NOTHING_COPIED},
    {"InputEndsAtMacName", "2 game.exe",
     START + THANKS + PC_NAME_PROMPT + MAC_NAME_PROMPT + NOTICE + END, 1, NOTHING_COPIED},
    {"InputEndsAtVariant", "1 game.exe data.bin\n", START + COPIED + NOTICE + END, 1,
     NOTHING_COPIED},
    {"InputEndsAfterWrongVariant", "2 game.exe data.bin 5",
     START + COPIED + WRONG + VARIANT + NOTICE + END, 1, NOTHING_COPIED},
    {"LastAnswerWithoutLineEnd", "1 game.exe data.bin 1 3", START + COPIED + END, 0,
     copying(pcToMac("game.exe", "data.bin", ORIGINAL))},

    // Names longer than the name field are refused, never cut.
    {"PcNameTooLong", "1 " + NAME_31 + "y data.bin 3\n",
     START + THANKS + NAMES + PC_NAME_TOO_LONG + NOTICE + END, 1, NOTHING_COPIED},
    {"MacNameTooLong", "2 game.exe " + NAME_31 + "y 3\n",
     START + THANKS + NAMES + MAC_NAME_TOO_LONG + NOTICE + END, 1, NOTHING_COPIED},
    {"BothNamesTooLong", "2 " + LONG_NAME + " " + LONG_NAME + " 3\n",
     START + THANKS + NAMES + PC_NAME_TOO_LONG + NOTICE + END, 1, NOTHING_COPIED},
    {"ThirtyOneCharacterNameOpens", "2 " + NAME_31 + " data.bin 2 3\n", START + COPIED + END, 0,
     copying(macToPc(NAME_31, "data.bin", OSTREL))},
    {"ThirtyTwoCharacterNameIsNotCutToAnother", "1 game.exe " + NAME_31 + "z 3\n",
     START + THANKS + NAMES + MAC_NAME_TOO_LONG + NOTICE + END, 1, NOTHING_COPIED},
    {"VeryLongNameThenGoodCopy", "1 " + LONG_NAME + " data.bin 1 game.exe data.bin 2 3\n",
     START + THANKS + NAMES + PC_NAME_TOO_LONG + NOTICE + CYCLE + COPIED + END, 1,
     copying(pcToMac("game.exe", "data.bin", OSTREL))},
    {"ZeroByteInName", std::string("1 game.exe\0.old data.bin 3\n", 27),
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},

    // A name is opened as the text the user typed: on Windows, a name that is
    // valid UTF-8 is read as UTF-8, any other in the ANSI code page; elsewhere
    // a name is its bytes.
    {"NameOutsideAsciiAsUtf8", "1 game.exe " + ACCENTED_NAME + " 2 3\n", START + COPIED + END, 0,
     copying(pcToMac("game.exe", ACCENTED_NAME, OSTREL))},
    {"NameOutsideAsciiInAnsiCodePage", "1 game.exe " + ACCENTED_NAME_IN_ANSI + " 1 3\n",
     START + COPIED + END, 0, copying(pcToMac("game.exe", ACCENTED_NAME, ORIGINAL)), WINDOWS_ONLY},
    {"NameOutsideAsciiInAnsiCodePage", "1 game.exe " + ACCENTED_NAME_IN_ANSI + " 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED, POSIX_ONLY},
    // Valid in neither UTF-8 nor the ANSI code page.
    {"NameThatIsNoText",
     "2 game.exe donn\x81\x8D"
     "es.bin 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},

    // No incomplete table is written.
    {"PcSourceEndingInsideOriginalTable", "1 short.exe data.bin 1 3\n",
     START + COPIED + PC_READ_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"PcSourceEndingBeforeOstrelTable", "1 short.exe data.bin 2 3\n",
     START + COPIED + PC_READ_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"MacSourceEndingInsideItsTable", "2 game.exe inside.bin 1 3\n",
     START + COPIED + MAC_READ_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"MacSourceEndingBeforeItsTable", "2 game.exe before.bin 2 3\n",
     START + COPIED + MAC_READ_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    // Only a regular file opens: a folder, a device or a pipe is no file of
    // the game's, and would give no table, the wrong one, or none back.
    {"FolderAsPcSource", "1 folder data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"FolderAsMacSource", "2 game.exe folder 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"FolderAsMacDestination", "1 game.exe folder 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"FolderAsPcDestination", "2 folder data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED},
    {"FullDeviceAsMacDestination", "1 game.exe /dev/full 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED, POSIX_DEVICES},
    {"FullDeviceAsPcDestination", "2 /dev/full data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED, POSIX_DEVICES},
    // Read as a source, it would copy a table of zeros.
    {"ZeroDeviceAsPcSource", "1 /dev/zero data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED, POSIX_DEVICES},
    {"ZeroDeviceAsMacSource", "2 game.exe /dev/zero 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED, POSIX_DEVICES},
    // Windows' null device takes every write and gives nothing back.
    {"NullDeviceAsMacDestination", "1 game.exe NUL 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED, WINDOWS_ONLY},
    {"NullDeviceAsPcSource", "1 NUL data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, 1, NOTHING_COPIED, WINDOWS_ONLY},
};

// Each white space character alone between every answer and name, and
// after the last: each one ends a name and is skipped before the next.
std::vector<DialogueCase> allCases()
{
    std::vector<DialogueCase> cases(std::begin(CASES), std::end(CASES));
    const struct {
        const char *name;
        char character;
    } whiteSpace[] = {{"SeparatedByBlanks", ' '},        {"SeparatedByTabs", '\t'},
                      {"SeparatedByLineFeeds", '\n'},    {"SeparatedByCarriageReturns", '\r'},
                      {"SeparatedByVerticalTabs", '\v'}, {"SeparatedByFormFeeds", '\f'}};
    for (const auto &space : whiteSpace) {
        std::string input;
        for (const char *word : {"2", "game.exe", "data.bin", "2", "3"}) {
            input += word + std::string(1, space.character);
        }
        cases.push_back({space.name, input, START + COPIED + END, 0,
                         copying(macToPc("game.exe", "data.bin", OSTREL))});
    }
    return cases;
}

void PrintTo(const DialogueCase &c, std::ostream *out)
{
    *out << c.name;
}

class Dialogue : public testing::TestWithParam<DialogueCase> {};

// Empty where the case runs on the tool under test, else why it does not.
std::string whyNotHere(Platforms platforms)
{
    const ToolSetting &tool = toolSetting();
    if (platforms == EVERY_PLATFORM || (platforms == WINDOWS_ONLY) == tool.windowsConsole) {
        return platforms == POSIX_DEVICES && tool.underNode
                   ? "the page's tool sees only its folder, which holds no device such as /dev/full"
                   : "";
    }
    return platforms == WINDOWS_ONLY ? "a case for Windows only" : "a case for POSIX systems only";
}

TEST_P(Dialogue, PrintsTheDialogueAndChangesOnlyWhatItCopies)
{
    const DialogueCase &c = GetParam();
    const std::string whyNot = whyNotHere(c.platforms);
    if (!whyNot.empty()) {
        GTEST_SKIP() << whyNot;
    }
    FolderImage expected = standardFolder();
    FolderImage after;
    const ToolRun run = runTool(expected, c.input, &after);
    for (const Copy &copy : c.copies) {
        applyCopy(expected, copy);
    }

    EXPECT_TRUE(cleanRun(run, c.exitStatus));
    EXPECT_EQ(consoleText(c.output) + toolSetting().pauseText, run.output)
        << "In the diff, - is what a user should see, + what the tool printed.";
    EXPECT_TRUE(sameFolder(after, expected, kindsIn(c.copies)));
}

std::string caseName(const testing::TestParamInfo<DialogueCase> &info)
{
    return std::string(info.param.name) + (info.param.platforms == WINDOWS_ONLY ? "OnWindows" : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Dialogue, testing::ValuesIn(allCases()), caseName);

}  // namespace
