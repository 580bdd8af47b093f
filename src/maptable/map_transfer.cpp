#include "maptable/map_transfer.h"

#include <cstdio>
#include <cstdlib>

#include "console/console_io.h"
#include "console/platform.h"
#include "maptable/map_layout.h"

namespace {

// What tells one direction of copy from the other; everything else the two
// share.
struct TransferDirection {
    std::size_t stagingBytes;   // the image of the destination's table
    std::size_t stagingStride;  // distance between records in that image
    std::size_t sourceStride;   // distance between records in the source
    bool pcIsSource;
    const char *readFailure;
    const char *writeFailure;
};

const TransferDirection PC_TO_MAC = {
    MAC_TABLE_BYTES,
    MAP_RECORD_BYTES,
    PC_RECORD_STRIDE,
    true,
    "Oops, couldn't read the map table from the PC file! ",
    "Oops, couldn't write the map table to the Mac file! ",
};

const TransferDirection MAC_TO_PC = {
    PC_TABLE_BYTES,
    PC_RECORD_STRIDE,
    MAP_RECORD_BYTES,
    false,
    "Oops, couldn't read the map table from the Mac file! ",
    "Oops, couldn't write the map table to the PC file! ",
};

void reportFailure(const char *message)
{
    lineEnd();
    printText(message);
    transferFailed = true;
}

WordRead askName(const char *question, char *field)
{
    printText(question);
    lineEnd();
    printText("--> ");
    return readWord(field, FILE_NAME_BYTES);
}

// Opens the named file, or says why not and returns null. A name that was
// too long is refused rather than cut, so it can never open another file.
std::FILE *openNamedFile(const char *name, WordRead nameRead, const char *mode,
                         const char *tooLongMessage, const char *openFailure)
{
    if (nameRead == WORD_TOO_LONG) {
        reportFailure(tooLongMessage);
        return nullptr;
    }
    std::FILE *file = nameRead == WORD_FITS ? openTypedName(name, mode) : nullptr;
    if (file == nullptr) {
        reportFailure(openFailure);
    }
    return file;
}

// Asks until the answer is 1 or 2; false if input ends first.
bool askVariant(MapDataVariant *variant)
{
    std::int8_t answer = 0;
    while (answer == 0) {
        printText("Are you using the original PC map data [1]");
        lineEnd();
        printText("Or, the Ostrel map data [2]?");
        lineEnd();
        printText("--> ");
        if (!readDigitAnswer(&answer)) {
            return false;
        }
        if (answer > 2 || answer <= 0) {
            printText("No. That's wrong.");
            lineEnd();
            answer = 0;
        }
    }
    *variant = answer == 1 ? original : ostrel;
    return true;
}

// Reads every record of the source table into its place in the staging
// area; false if any record cannot be read whole.
bool gatherRecords(const TransferDirection &direction, std::FILE *source, long sourceStart,
                   unsigned char *stagingArea)
{
    for (std::size_t i = 0; i < MAP_COUNT; ++i) {
        const long position = sourceStart + static_cast<long>(direction.sourceStride * i);
        if (std::fseek(source, position, SEEK_SET) != 0 ||
            std::fread(stagingArea + direction.stagingStride * i, 1, MAP_RECORD_BYTES, source) !=
                MAP_RECORD_BYTES) {
            return false;
        }
    }
    return true;
}

bool writeTable(const TransferDirection &direction, std::FILE *destination, long destinationStart,
                const unsigned char *stagingArea)
{
    return std::fseek(destination, destinationStart, SEEK_SET) == 0 &&
           std::fwrite(stagingArea, 1, direction.stagingBytes, destination) ==
               direction.stagingBytes &&
           std::fflush(destination) == 0;
}

// Asks which map data the PC file carries, then copies between the two open
// files; closes both, PC file first, whatever the answer or the outcome.
void copyTable(const TransferDirection &direction, std::FILE *pcFile, std::FILE *macFile,
               unsigned char *stagingArea)
{
    MapDataVariant variant = original;
    const bool answered = askVariant(&variant);
    const long pcStart = pcTableOffset(variant);
    std::FILE *source = direction.pcIsSource ? pcFile : macFile;
    std::FILE *destination = direction.pcIsSource ? macFile : pcFile;
    const long sourceStart = direction.pcIsSource ? pcStart : MAC_TABLE_OFFSET;
    const long destinationStart = direction.pcIsSource ? MAC_TABLE_OFFSET : pcStart;

    bool gathered = false;
    bool written = false;
    if (!answered) {
        transferFailed = true;
    } else if (!gatherRecords(direction, source, sourceStart, stagingArea)) {
        reportFailure(direction.readFailure);
    } else {
        gathered = true;
        written = writeTable(direction, destination, destinationStart, stagingArea);
    }
    const bool pcClosed = std::fclose(pcFile) == 0;
    const bool macClosed = std::fclose(macFile) == 0;
    const bool destinationClosed = direction.pcIsSource ? macClosed : pcClosed;
    if (gathered && !(written && destinationClosed)) {
        reportFailure(direction.writeFailure);
    }
}

// Asks for both names; false if input ends first.
bool askNames(char *pcFileName, WordRead *pcNameRead, char *macFileName, WordRead *macNameRead)
{
    *pcNameRead = askName("What is the name of the PC file (including the extension) ", pcFileName);
    if (*pcNameRead == WORD_INPUT_ENDED) {
        return false;
    }
    lineEnd();
    *macNameRead = askName("Cool. Now the Mac one? ", macFileName);
    if (*macNameRead == WORD_INPUT_ENDED) {
        return false;
    }
    lineEnd();
    printText("Thanks for that. ");
    return true;
}

void transfer(const TransferDirection &direction)
{
    auto *stagingArea = static_cast<unsigned char *>(std::calloc(direction.stagingBytes, 1));
    if (stagingArea == nullptr) {
        printText("Oops, not enough memory! ");
        transferFailed = true;
        return;
    }
    char pcFileName[FILE_NAME_BYTES] = "0";
    char macFileName[FILE_NAME_BYTES] = "0";
    WordRead pcNameRead = WORD_INPUT_ENDED;
    WordRead macNameRead = WORD_INPUT_ENDED;
    std::FILE *pcFile = nullptr;
    if (!askNames(pcFileName, &pcNameRead, macFileName, &macNameRead)) {
        transferFailed = true;
    } else {
        pcFile = openNamedFile(pcFileName, pcNameRead, direction.pcIsSource ? "rb" : "r+b",
                               "Oops, the PC file name is too long! ",
                               "Oops, couldn't open the PC file! ");
    }
    if (pcFile != nullptr) {
        std::FILE *macFile = openNamedFile(
            macFileName, macNameRead, direction.pcIsSource ? "r+b" : "rb",
            "Oops, the Mac file name is too long! ", "Oops, couldn't open the Mac file! ");
        if (macFile != nullptr) {
            copyTable(direction, pcFile, macFile, stagingArea);
        } else {
            (void)std::fclose(pcFile);
        }
    }
    std::free(stagingArea);
}

}  // namespace

void transferPcToMac()
{
    transfer(PC_TO_MAC);
}

void transferMacToPc()
{
    transfer(MAC_TO_PC);
}
