#ifndef MAP_DATA_TOOL_TESTS_TABLE_MODEL_H
#define MAP_DATA_TOOL_TESTS_TABLE_MODEL_H

// The tests' model of the two tables: fixture bytes, and what a copy in
// either direction should make of a folder's files.

#include <cstddef>
#include <string>

#include "scratch_folder.h"

/// Where a table may lie in a file: a name typed at either prompt may make
/// any file the PC file or the Mac file.
struct TablePlace {
    std::size_t start;
    std::size_t stride;  ///< bytes from one record's start to the next
    std::size_t bytes;   ///< of the whole table
    bool macLayout;      ///< records packed, as the Mac file holds them
    const char *name;
};

/// The PC table's two places and the Mac table's, in file order.
extern const TablePlace TABLE_PLACES[3];

/// Bytes that differ from place to place and from one `seed` to another,
/// none of them zero, so that a shifted, lost or zeroed byte shows.
std::string patternBytes(std::size_t size, unsigned seed);

/// The bytes from `start`, `count` long, of `file`; empty past its end.
std::string bytesAt(const std::string &file, std::size_t start, std::size_t count);

/// The 95 records of a PC file's table at `pcStart`, packed as the Mac
/// table holds them (shorter if the file ends first).
std::string packedTable(const std::string &pcFile, long pcStart);

/// The records of a Mac file's table, each in a 200-byte PC slot whose 3
/// spare bytes are zero.
std::string spreadTable(const std::string &macFile);

/// What the tool should do to the PC file and Mac file of `image`.
void modelPcToMac(FolderImage &image, const std::string &pc, const std::string &mac, long pcStart);
void modelMacToPc(FolderImage &image, const std::string &pc, const std::string &mac, long pcStart);

#endif
