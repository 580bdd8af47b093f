// Where the map table lies in the two files, as the tool itself has it
// (src/maptable/map_layout.h), for the page: it shows whether a file is long
// enough to take its table and compares the records before and after a
// copy. The page asks these of a WebAssembly instance of its own, without
// running the tool, so that it holds no second copy of the layout.

#include "../src/maptable/map_layout.h"

extern "C" {

/// Records in each table.
__attribute__((export_name("layout_record_count"))) long layoutRecordCount()
{
    return MAP_COUNT;
}

/// Bytes of one record.
__attribute__((export_name("layout_record_bytes"))) long layoutRecordBytes()
{
    return MAP_RECORD_BYTES;
}

/// Bytes from one record's start to the next in the PC file.
__attribute__((export_name("layout_pc_slot_bytes"))) long layoutPcSlotBytes()
{
    return PC_RECORD_STRIDE;
}

/// Bytes the PC table covers, and the Mac table.
__attribute__((export_name("layout_pc_table_bytes"))) long layoutPcTableBytes()
{
    return PC_TABLE_BYTES;
}

__attribute__((export_name("layout_mac_table_bytes"))) long layoutMacTableBytes()
{
    return MAC_TABLE_BYTES;
}

/// Where the PC table starts for the tool's answer for the kind of map data.
__attribute__((export_name("layout_pc_table_start"))) long layoutPcTableStart(long answer)
{
    return pcTableOffset(static_cast<MapDataVariant>(answer));
}

/// Where the Mac table starts.
__attribute__((export_name("layout_mac_table_start"))) long layoutMacTableStart()
{
    return MAC_TABLE_OFFSET;
}
}
