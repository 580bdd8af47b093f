// Prints the map table's layout as the tool has it (src/maptable/map_layout.h)
// as an ES module, for the page: it shows whether a file is long enough to
// take its table and compares the records before and after a copy, and
// holds no number of the layout itself. Built for the build machine and run
// by the web edition's build (cmake/web-edition.cmake).
//
// Usage: map-layout-module OUTPUT

#include "../src/maptable/map_layout.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: map-layout-module OUTPUT\n", stderr);
        return 2;
    }
    std::FILE *out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Made by cmake/map-layout-module.cpp from src/maptable/map_layout.h.\n"
                 "export const layout = {\n"
                 "  // Records in each table, and the bytes of one.\n"
                 "  count: %zu,\n"
                 "  recordBytes: %zu,\n"
                 "  // Bytes from one record's start to the next in the PC file.\n"
                 "  pcSlotBytes: %zu,\n"
                 "  // Bytes the PC table covers, and the Mac table.\n"
                 "  pcTableBytes: %zu,\n"
                 "  macTableBytes: %zu,\n"
                 "  // Where the PC table starts for each kind of map data, and the Mac table.\n"
                 "  pcTableStart: { original: %ld, ostrel: %ld },\n"
                 "  macTableStart: %ld,\n"
                 "};\n",
                 MAP_COUNT, MAP_RECORD_BYTES, PC_RECORD_STRIDE, PC_TABLE_BYTES, MAC_TABLE_BYTES,
                 pcTableOffset(original), pcTableOffset(ostrel), MAC_TABLE_OFFSET);
    return std::fclose(out) == 0 ? 0 : 1;
}
