#ifndef MAP_DATA_TOOL_TESTS_STANDARD_FOLDER_H
#define MAP_DATA_TOOL_TESTS_STANDARD_FOLDER_H

// The fixture files every end-to-end case starts from.

#include "maptable/map_layout.h"
#include "scratch_folder.h"

#include <string>

const long ORIGINAL = PC_TABLE_OFFSET_ORIGINAL;
const long OSTREL = PC_TABLE_OFFSET_OSTREL;
const std::size_t MAC_TABLE_END = static_cast<std::size_t>(MAC_TABLE_OFFSET) + MAC_TABLE_BYTES;

/// A name of exactly as many characters as a name field holds.
const std::string NAME_31(31, 'x');

/// A name with a letter outside ASCII, as UTF-8: "données.bin".
const std::string ACCENTED_NAME = "donn\xC3\xA9"
                                  "es.bin";
/// The same name in the ANSI code page of Western Windows (1252).
const std::string ACCENTED_NAME_IN_ANSI = "donn\xE9"
                                          "es.bin";

/// game.exe and data.bin hold both tables and reach past them; before.bin
/// ends before the Mac table, inside.bin inside it; short.exe ends inside
/// the original PC table; last.exe ends right after the last Ostrel record;
/// folder is a folder; NAME_31 names a PC file like game.exe; ACCENTED_NAME
/// names a Mac file like data.bin. Every file's bytes differ from every
/// other's.
FolderImage standardFolder();

#endif
