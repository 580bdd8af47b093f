#ifndef MAP_DATA_TOOL_MAP_TRANSFER_H
#define MAP_DATA_TOOL_MAP_TRANSFER_H

// The two copies behind the menu. Each asks for both file names and the kind
// of map data itself, and reports a copy that did not complete only by setting
// `transferFailed`; on every way out it has closed what it opened and
// released what it obtained.

/// Copies the map table from the PC file into the Mac file's table. The PC
/// file is only read; of the Mac file only the table's bytes change (or the
/// file grows to hold the table, if it ended before the table's end).
void transferPcToMac();

/// Copies the map table from the Mac file into the PC file's table, setting
/// the 3 spare bytes of every PC slot to zero. The Mac file is only read; of
/// the PC file only the table's bytes change (or the file grows to hold it).
void transferMacToPc();

#endif
