#ifndef MAP_DATA_TOOL_TESTS_TABLE_MODEL_H
#define MAP_DATA_TOOL_TESTS_TABLE_MODEL_H

// The tests' model of the two tables: fixture bytes, and what a copy in
// either direction should make of a folder's files.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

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

/// One copy the tool makes: its direction, the names typed at the PC and
/// the Mac prompt, and where the PC table starts.
struct Copy {
    bool pcToMac;
    std::string pc;
    std::string mac;
    long pcStart;
};
Copy pcToMac(const std::string &pc, const std::string &mac, long pcStart);
Copy macToPc(const std::string &pc, const std::string &mac, long pcStart);

/// The copies of a run, in order, as a case lists them.
template <typename... Copies> std::vector<Copy> copying(const Copies &...copies)
{
    return {copies...};
}
const std::vector<Copy> NOTHING_COPIED;

/// Makes `copy` of the files as `image` holds them.
void applyCopy(FolderImage &image, const Copy &copy);

/// What a file served as in a run's copies, so that a difference in it is
/// placed in the table it has: as the PC file, the Mac file, or both (either, for a
/// file no copy named).
enum FileKind : unsigned {
    AS_PC_FILE = 1,
    AS_MAC_FILE = 2,
    AS_EITHER_FILE = AS_PC_FILE | AS_MAC_FILE
};
using FileKinds = std::map<std::string, unsigned>;
FileKinds kindsIn(const std::vector<Copy> &copies);

#endif
