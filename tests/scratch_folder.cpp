/*
 * Gives a test a temporary folder of its own and carries its contents between disk and a
 * FolderImage. writeFolder and readFolder use the same marker for subfolders, so an image written
 * and read back compares equal.
 */
#include "scratch_folder.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

std::string temporaryFolder()
{
    return fs::temp_directory_path().string();
}

std::string makeScratchFolder()
{
    // std::filesystem makes no folder of a name nobody else can take.
    std::string pattern = (fs::temp_directory_path() / "map-data-tool-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so `pattern` holds the real path afterwards.
    if (mkdtemp(&pattern[0]) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

void removeScratchFolder(const std::string &folder)
{
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void writeFolder(const std::string &folder, const FolderImage &image)
{
    for (const auto &entry : image) {
        const fs::path path = fs::path(folder) / entry.first;
        if (entry.second == FOLDER_MARK) {
            fs::create_directory(path);
            continue;
        }
        std::ofstream file(path, std::ios::binary);
        file.write(entry.second.data(), static_cast<std::streamsize>(entry.second.size()));
    }
}

FolderImage readFolder(const std::string &folder)
{
    FolderImage image;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        std::string &contents = image[entry.path().filename().string()];
        // is_directory follows links, so the second test keeps a link to a folder from being
        // listed as one.
        if (entry.is_directory() && !entry.is_symlink()) {
            contents = FOLDER_MARK;
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        contents.resize(entry.file_size());
        file.read(&contents[0], static_cast<std::streamsize>(contents.size()));
        // A short read fails the stream, and the peek catches a file longer than its reported
        // size.
        if (!file || file.peek() != std::ifstream::traits_type::eof()) {
            contents = "<unreadable>";
        }
    }
    return image;
}
