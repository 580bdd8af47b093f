/*
 * Works out in memory what a copy should do to a folder's files, for tests to compare with the
 * real result. applyCopy picks the direction; the records are then read from one file, brought
 * into the other layout by packedTable or spreadTable, and laid over the other file by
 * writeTableImage. kindsIn notes the part each file played, which decides the table a difference
 * is described by.
 */
#include "table_model.h"

#include <cstdint>
#include <random>

#include "maptable/map_layout.h"

const TablePlace TABLE_PLACES[3] = {
    {static_cast<std::size_t>(PC_TABLE_OFFSET_ORIGINAL), PC_RECORD_STRIDE, PC_TABLE_BYTES, false,
     "the PC table (original map data)"},
    {static_cast<std::size_t>(PC_TABLE_OFFSET_OSTREL), PC_RECORD_STRIDE, PC_TABLE_BYTES, false,
     "the PC table (Ostrel map data)"},
    {static_cast<std::size_t>(MAC_TABLE_OFFSET), MAP_RECORD_BYTES, MAC_TABLE_BYTES, true,
     "the Mac table"},
};

std::string patternBytes(std::size_t size, unsigned seed)
{
    // Four bytes from each draw: the fixtures are large, and made by every
    // test program that runs a case.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    std::uint32_t draw = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (i % 4 == 0) {
            draw = static_cast<std::uint32_t>(random());
        }
        // The low byte of the draw is mapped from 0..255 to 1..255: 0 gives 1, 254 gives 255, and
        // 255 wraps round to 1, so no byte is zero.
        bytes[i] = static_cast<char>(1 + (draw & 0xFF) % 255);
        draw >>= 8;
    }
    return bytes;
}

std::string bytesAt(const std::string &file, std::size_t start, std::size_t count)
{
    // substr throws for a start beyond the end, hence the test; a count that runs past the end it
    // simply shortens.
    return start < file.size() ? file.substr(start, count) : std::string();
}

std::string packedTable(const std::string &pcFile, long pcStart)
{
    std::string table;
    for (std::size_t i = 0; i < MAP_COUNT; ++i) {
        table += bytesAt(pcFile, static_cast<std::size_t>(pcStart) + PC_RECORD_STRIDE * i,
                         MAP_RECORD_BYTES);
    }
    return table;
}

std::string spreadTable(const std::string &macFile)
{
    std::string table;
    for (std::size_t i = 0; i < MAP_COUNT; ++i) {
        std::string slot =
            bytesAt(macFile, static_cast<std::size_t>(MAC_TABLE_OFFSET) + MAP_RECORD_BYTES * i,
                    MAP_RECORD_BYTES);
        // Resizing pads a whole record from 197 to 200 bytes, and also fills up one the file cuts
        // short or lacks. Each slot thus keeps its place, and the result is 19000 bytes even for a
        // short Mac file.
        slot.resize(PC_RECORD_STRIDE, '\0');
        table += slot;
    }
    return table;
}

// Lays `table` over `file` at `start`; a file that ends before the table's
// end grows to hold it, and the gap reads as zero bytes.
static void writeTableImage(std::string &file, std::size_t start, const std::string &table)
{
    if (file.size() < start + table.size()) {
        file.resize(start + table.size(), '\0');
    }
    file.replace(start, table.size(), table);
}

void modelPcToMac(FolderImage &image, const std::string &pc, const std::string &mac, long pcStart)
{
    // The table is a separate string before anything is written, so the same name may serve as
    // both files. A name that is not in the image throws.
    writeTableImage(image.at(mac), static_cast<std::size_t>(MAC_TABLE_OFFSET),
                    packedTable(image.at(pc), pcStart));
}

void modelMacToPc(FolderImage &image, const std::string &pc, const std::string &mac, long pcStart)
{
    writeTableImage(image.at(pc), static_cast<std::size_t>(pcStart), spreadTable(image.at(mac)));
}

Copy pcToMac(const std::string &pc, const std::string &mac, long pcStart)
{
    return {true, pc, mac, pcStart};
}

Copy macToPc(const std::string &pc, const std::string &mac, long pcStart)
{
    return {false, pc, mac, pcStart};
}

void applyCopy(FolderImage &image, const Copy &copy)
{
    if (copy.pcToMac) {
        modelPcToMac(image, copy.pc, copy.mac, copy.pcStart);
    } else {
        modelMacToPc(image, copy.pc, copy.mac, copy.pcStart);
    }
}

FileKinds kindsIn(const std::vector<Copy> &copies)
{
    FileKinds kinds;
    for (const Copy &copy : copies) {
        // A new entry starts at 0, and the bits add up: a file used in both roles ends as 3,
        // AS_EITHER_FILE.
        kinds[copy.pc] |= AS_PC_FILE;
        kinds[copy.mac] |= AS_MAC_FILE;
    }
    return kinds;
}
