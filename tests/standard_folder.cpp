/*
 * Builds the fixture image once, sizing files from the table offsets so that they end before,
 * inside or past a table, and returns a copy that each caller may change.
 */
#include "standard_folder.h"

#include "table_model.h"

FolderImage standardFolder()
{
    // This end includes the last slot's 3 spare bytes, which last.exe lacks.
    const auto ostrelEnd = static_cast<std::size_t>(OSTREL) + PC_TABLE_BYTES;
    static const FolderImage image = {
        {"game.exe", patternBytes(ostrelEnd + 1000, 1)},
        {"data.bin", patternBytes(MAC_TABLE_END + 1000, 2)},
        {"before.bin", patternBytes(static_cast<std::size_t>(MAC_TABLE_OFFSET) - 5000, 3)},
        {"inside.bin", patternBytes(static_cast<std::size_t>(MAC_TABLE_OFFSET) + 9000, 4)},
        {"short.exe", patternBytes(static_cast<std::size_t>(ORIGINAL) + 6000, 5)},
        {"last.exe", patternBytes(ostrelEnd - 3, 6)},
        {"folder", FOLDER_MARK},
        {NAME_31, patternBytes(ostrelEnd, 7)},
        {ACCENTED_NAME, patternBytes(MAC_TABLE_END + 500, 8)},
    };
    return image;
}
