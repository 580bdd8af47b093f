#ifndef MAP_DATA_TOOL_MAP_LAYOUT_H
#define MAP_DATA_TOOL_MAP_LAYOUT_H

// Where the map table lies in the two files. Every position and size the
// transfers use is derived from these; nothing is read from a file to find
// the table.

#include <cstddef>

/// Records in each table, numbered 0 to 94, in the same order in both files.
constexpr std::size_t MAP_COUNT = 95;

/// Bytes of one record: the bytes copied, never looked inside.
constexpr std::size_t MAP_RECORD_BYTES = 197;

/// The PC file gives each record a 200-byte slot; the 3 bytes after the
/// record belong to no record.
constexpr std::size_t PC_RECORD_STRIDE = 200;

/// The PC table covers every slot, the 3 spare bytes of the last one included.
constexpr std::size_t PC_TABLE_BYTES = MAP_COUNT * PC_RECORD_STRIDE;

/// The Mac file packs the records without gaps.
constexpr std::size_t MAC_TABLE_BYTES = MAP_COUNT * MAP_RECORD_BYTES;

/// The PC table starts here for the original map data.
constexpr long PC_TABLE_OFFSET_ORIGINAL = 0x937B0;

/// The PC table starts here for the Ostrel map data.
constexpr long PC_TABLE_OFFSET_OSTREL = 0x9A000;

/// The Mac table starts here whichever map data the PC file carries.
constexpr long MAC_TABLE_OFFSET = 0x1467A0;

/// A file name field: at most 31 bytes and the terminating zero (a letter
/// outside ASCII takes two or more bytes in UTF-8).
constexpr std::size_t FILE_NAME_BYTES = 32;

static_assert(PC_RECORD_STRIDE - MAP_RECORD_BYTES == 3, "3 spare bytes per PC slot");
static_assert(PC_TABLE_BYTES == 19000, "PC table is 95 slots of 200 bytes");
static_assert(MAC_TABLE_BYTES == 18715, "Mac table is 95 records of 197 bytes");
static_assert(PC_TABLE_OFFSET_ORIGINAL == 604080, "original PC table start");
static_assert(PC_TABLE_OFFSET_OSTREL == 630784, "Ostrel PC table start");
static_assert(MAC_TABLE_OFFSET == 1337248, "Mac table start");
static_assert(PC_TABLE_OFFSET_ORIGINAL + static_cast<long>(PC_TABLE_BYTES) <=
                  PC_TABLE_OFFSET_OSTREL,
              "the two PC table places do not overlap");

/// Which kind of map data the PC file carries, as the user answers it.
enum MapDataVariant : signed char { original = 1, ostrel = 2 };

/// Where the PC table starts for the given kind of map data: the original
/// place for `original`, the Ostrel place for anything else.
constexpr long pcTableOffset(MapDataVariant variant)
{
    return variant == original ? PC_TABLE_OFFSET_ORIGINAL : PC_TABLE_OFFSET_OSTREL;
}

#endif
