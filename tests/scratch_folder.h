#ifndef MAP_DATA_TOOL_TESTS_SCRATCH_FOLDER_H
#define MAP_DATA_TOOL_TESTS_SCRATCH_FOLDER_H

// A folder of fixture files made for one test and removed after it, and a
// model of what its files should hold.

#include <cstddef>
#include <map>
#include <string>

/// The contents of a folder's regular files by name; a folder inside it is
/// listed with the contents FOLDER_MARK.
using FolderImage = std::map<std::string, std::string>;
const std::string FOLDER_MARK = "<folder>";

/// The system's temporary folder.
std::string temporaryFolder();

/// Makes a new empty folder under the system's temporary folder.
std::string makeScratchFolder();

/// Removes a folder and everything in it.
void removeScratchFolder(const std::string &folder);

/// Bytes that differ from place to place and from one `seed` to another,
/// none of them zero, so that a shifted, lost or zeroed byte shows.
std::string patternBytes(std::size_t size, unsigned seed);

/// Writes `image` into `folder` (entries holding FOLDER_MARK become folders).
void writeFolder(const std::string &folder, const FolderImage &image);

/// Reads back every entry of `folder`.
FolderImage readFolder(const std::string &folder);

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
