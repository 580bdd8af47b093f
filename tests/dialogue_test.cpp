// End-to-end cases: the tool run in a folder of fixture files with a given
// standard input; its whole output and every file in the folder compared
// with what a user should see.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "run_checks.h"
#include "standard_folder.h"
#include "table_model.h"
#include "tool_runner.h"

namespace {

enum Platforms { EVERY_PLATFORM, POSIX_ONLY, WINDOWS_ONLY };

struct DialogueCase {
    const char *name;
    std::string input;
    std::string output;                         ///< as a Linux console shows it
    std::function<void(FolderImage &)> copies;  ///< what the files should go through
    Platforms platforms = EVERY_PLATFORM;
};

std::function<void(FolderImage &)> pcToMac(const char *pc, const char *mac, long pcStart)
{
    return [=](FolderImage &image) { modelPcToMac(image, pc, mac, pcStart); };
}

std::function<void(FolderImage &)> macToPc(const char *pc, const char *mac, long pcStart)
{
    return [=](FolderImage &image) { modelMacToPc(image, pc, mac, pcStart); };
}

const std::string LONG_NAME(5000, 'n');

const DialogueCase CASES[] = {
    {"ExitAtOnce", "3\n", START + FAREWELL, nullptr},
    {"InvalidAnswers", "0\n4\na\n-\n\xC8\n  \n\t3\n",
     START + INVALID + INVALID + INVALID + INVALID + INVALID + FAREWELL, nullptr},
    {"TwoInvalidThenCopy", "x\n9\n1\ngame.exe\ndata.bin\n1\n3\n",
     START + INVALID + INVALID + COPIED + END, pcToMac("game.exe", "data.bin", ORIGINAL)},
    {"PcToMacOriginalTypedAhead", "1 game.exe data.bin 1 3\n", START + COPIED + END,
     pcToMac("game.exe", "data.bin", ORIGINAL)},
    {"PcToMacOstrel", "1\ngame.exe\ndata.bin\n2\n3\n", START + COPIED + END,
     pcToMac("game.exe", "data.bin", OSTREL)},
    {"MacToPcOriginal", "2\ngame.exe\ndata.bin\n1\n3\n", START + COPIED + END,
     macToPc("game.exe", "data.bin", ORIGINAL)},
    {"MacToPcOstrel", "2 game.exe data.bin 2 3\n", START + COPIED + END,
     macToPc("game.exe", "data.bin", OSTREL)},
    {"CrLfLineEnds", "2\r\ngame.exe\r\ndata.bin\r\n2\r\n3\r\n", START + COPIED + END,
     macToPc("game.exe", "data.bin", OSTREL)},
    {"NameWithABlankIsTwoWords", "1\ngame.exe data.bin\n2\n3\n", START + COPIED + END,
     pcToMac("game.exe", "data.bin", OSTREL)},
    // The 2 typed after the 1 names the PC file.
    {"MenuAnswersTypedTogether", "12 data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, nullptr},
    // The 2 after the variant's 1 is the next menu answer: a round trip.
    {"VariantAnswersTypedTogether", "1 game.exe data.bin 12 game.exe data.bin 1 3\n",
     START + COPIED + CYCLE + COPIED + END,
     [](FolderImage &image) {
         modelPcToMac(image, "game.exe", "data.bin", ORIGINAL);
         modelMacToPc(image, "game.exe", "data.bin", ORIGINAL);
     }},
    {"WrongVariantAnswers", "1 game.exe data.bin 0 3 x \xC8 2 3\n",
     START + COPIED + WRONG + VARIANT + WRONG + VARIANT + WRONG + VARIANT + WRONG + VARIANT + END,
     pcToMac("game.exe", "data.bin", OSTREL)},
    {"PcFileMissing", "1 nothing.exe data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, nullptr},
    {"MacFileMissing", "2 game.exe nothing.bin 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, nullptr},
    {"BothFilesMissing", "2 nothing.exe nothing.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, nullptr},
    {"NoticeOnlyAfterTheFailure", "1 nothing.exe data.bin 1 game.exe data.bin 1 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + CYCLE + COPIED + END,
     pcToMac("game.exe", "data.bin", ORIGINAL)},
    {"MacEndingBeforeItsTableGrows", "1 game.exe before.bin 1 3\n", START + COPIED + END,
     pcToMac("game.exe", "before.bin", ORIGINAL)},
    {"MacEndingInsideItsTableGrows", "1 game.exe inside.bin 2 3\n", START + COPIED + END,
     pcToMac("game.exe", "inside.bin", OSTREL)},
    {"PcEndingInsideItsTableGrows", "2 short.exe data.bin 1 3\n", START + COPIED + END,
     macToPc("short.exe", "data.bin", ORIGINAL)},
    {"PcEndingBeforeItsTableGrows", "2 short.exe data.bin 2 3\n", START + COPIED + END,
     macToPc("short.exe", "data.bin", OSTREL)},
    {"PcEndingAfterLastRecordIsReadWhole", "1 last.exe data.bin 2 3\n", START + COPIED + END,
     pcToMac("last.exe", "data.bin", OSTREL)},
    {"PcEndingAfterLastRecordGainsLastSpareBytes", "2 last.exe data.bin 2 3\n",
     START + COPIED + END, macToPc("last.exe", "data.bin", OSTREL)},

    // End of input: the menu takes it as exit; a transfer stops quietly.
    {"NoInputAtAll", "", START + FAREWELL, nullptr},
    {"InputEndsAfterInvalidAnswer", "x", START + INVALID + FAREWELL, nullptr},
    {"InputEndsAtPcName", "1\n", START + THANKS + PC_NAME_PROMPT + NOTICE + END, nullptr},
    {"InputEndsAtMacName", "2 game.exe",
     START + THANKS + PC_NAME_PROMPT + MAC_NAME_PROMPT + NOTICE + END, nullptr},
    {"InputEndsAtVariant", "1 game.exe data.bin\n", START + COPIED + NOTICE + END, nullptr},
    {"InputEndsAfterWrongVariant", "2 game.exe data.bin 5",
     START + COPIED + WRONG + VARIANT + NOTICE + END, nullptr},
    {"LastAnswerWithoutLineEnd", "1 game.exe data.bin 1 3", START + COPIED + END,
     pcToMac("game.exe", "data.bin", ORIGINAL)},

    // Names longer than the name field are refused, never cut.
    {"PcNameTooLong", "1 " + NAME_31 + "y data.bin 3\n",
     START + THANKS + NAMES + PC_NAME_TOO_LONG + NOTICE + END, nullptr},
    {"MacNameTooLong", "2 game.exe " + NAME_31 + "y 3\n",
     START + THANKS + NAMES + MAC_NAME_TOO_LONG + NOTICE + END, nullptr},
    {"BothNamesTooLong", "2 " + LONG_NAME + " " + LONG_NAME + " 3\n",
     START + THANKS + NAMES + PC_NAME_TOO_LONG + NOTICE + END, nullptr},
    {"ThirtyOneCharacterNameOpens", "2 " + NAME_31 + " data.bin 2 3\n", START + COPIED + END,
     macToPc(NAME_31.c_str(), "data.bin", OSTREL)},
    {"ThirtyTwoCharacterNameIsNotCutToAnother", "1 game.exe " + NAME_31 + "z 3\n",
     START + THANKS + NAMES + MAC_NAME_TOO_LONG + NOTICE + END, nullptr},
    {"VeryLongNameThenGoodCopy", "1 " + LONG_NAME + " data.bin 1 game.exe data.bin 2 3\n",
     START + THANKS + NAMES + PC_NAME_TOO_LONG + NOTICE + CYCLE + COPIED + END,
     pcToMac("game.exe", "data.bin", OSTREL)},
    {"ZeroByteInName", std::string("1 game.exe\0.old data.bin 3\n", 27),
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, nullptr},

    // A name is opened as the text the user typed: on Windows, a name that is
    // valid UTF-8 is read as UTF-8, any other in the ANSI code page; elsewhere
    // a name is its bytes.
    {"NameOutsideAsciiAsUtf8", "1 game.exe " + ACCENTED_NAME + " 2 3\n", START + COPIED + END,
     pcToMac("game.exe", ACCENTED_NAME.c_str(), OSTREL)},
    {"NameOutsideAsciiInAnsiCodePage", "1 game.exe " + ACCENTED_NAME_IN_ANSI + " 1 3\n",
     START + COPIED + END, pcToMac("game.exe", ACCENTED_NAME.c_str(), ORIGINAL), WINDOWS_ONLY},
    {"NameOutsideAsciiInAnsiCodePage", "1 game.exe " + ACCENTED_NAME_IN_ANSI + " 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, nullptr, POSIX_ONLY},
    // Valid in neither UTF-8 nor the ANSI code page.
    {"NameThatIsNoText",
     "2 game.exe donn\x81\x8D"
     "es.bin 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, nullptr},

    // No incomplete table is written.
    {"PcSourceEndingInsideOriginalTable", "1 short.exe data.bin 1 3\n",
     START + COPIED + PC_READ_FAILED + NOTICE + END, nullptr},
    {"PcSourceEndingBeforeOstrelTable", "1 short.exe data.bin 2 3\n",
     START + COPIED + PC_READ_FAILED + NOTICE + END, nullptr},
    {"MacSourceEndingInsideItsTable", "2 game.exe inside.bin 1 3\n",
     START + COPIED + MAC_READ_FAILED + NOTICE + END, nullptr},
    {"MacSourceEndingBeforeItsTable", "2 game.exe before.bin 2 3\n",
     START + COPIED + MAC_READ_FAILED + NOTICE + END, nullptr},
    {"FolderAsPcSource", "1 folder data.bin 1 3\n", START + COPIED + PC_READ_FAILED + NOTICE + END,
     nullptr, POSIX_ONLY},
    {"FolderAsMacSource", "2 game.exe folder 1 3\n",
     START + COPIED + MAC_READ_FAILED + NOTICE + END, nullptr, POSIX_ONLY},
    // Windows will not open a folder as a file at all.
    {"FolderAsPcSource", "1 folder data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, nullptr, WINDOWS_ONLY},
    {"FolderAsMacSource", "2 game.exe folder 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, nullptr, WINDOWS_ONLY},
    {"FolderAsMacDestination", "1 game.exe folder 3\n",
     START + THANKS + NAMES + MAC_OPEN_FAILED + NOTICE + END, nullptr},
    {"FolderAsPcDestination", "2 folder data.bin 3\n",
     START + THANKS + NAMES + PC_OPEN_FAILED + NOTICE + END, nullptr},

    // No failed write passes as success.
    {"FullDeviceAsMacDestination", "1 game.exe /dev/full 1 3\n",
     START + COPIED + MAC_WRITE_FAILED + NOTICE + END, nullptr, POSIX_ONLY},
    {"FullDeviceAsPcDestination", "2 /dev/full data.bin 2 3\n",
     START + COPIED + PC_WRITE_FAILED + NOTICE + END, nullptr, POSIX_ONLY},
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
        cases.push_back(
            {space.name, input, START + COPIED + END, macToPc("game.exe", "data.bin", OSTREL)});
    }
    return cases;
}

void PrintTo(const DialogueCase &c, std::ostream *out)
{
    *out << c.name;
}

class Dialogue : public testing::TestWithParam<DialogueCase> {};

bool runsHere(Platforms platforms)
{
    return platforms == EVERY_PLATFORM ||
           (platforms == WINDOWS_ONLY) == toolSetting().windowsConsole;
}

TEST_P(Dialogue, PrintsTheDialogueAndChangesOnlyWhatItCopies)
{
    const DialogueCase &c = GetParam();
    if (!runsHere(c.platforms)) {
        GTEST_SKIP() << "not a case for this platform";
    }
    FolderImage expected = standardFolder();
    FolderImage after;
    const ToolRun run = runTool(expected, c.input, &after);
    if (c.copies) {
        c.copies(expected);
    }

    EXPECT_TRUE(cleanRun(run));
    EXPECT_EQ(run.output, consoleText(c.output) + toolSetting().pauseText);
    EXPECT_TRUE(sameFolder(after, expected));
}

std::string caseName(const testing::TestParamInfo<DialogueCase> &info)
{
    return std::string(info.param.name) + (info.param.platforms == WINDOWS_ONLY ? "OnWindows" : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Dialogue, testing::ValuesIn(allCases()), caseName);

}  // namespace
