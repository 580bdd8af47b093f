#include "scratch_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include "maptable/map_layout.h"

std::string temporaryFolder()
{
    const char *tmp = std::getenv("TMPDIR");
    return tmp != nullptr ? tmp : "/tmp";
}

std::string makeScratchFolder()
{
    std::string pattern = temporaryFolder() + "/map-data-tool-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

// The names in a folder, but "." and "..".
static std::vector<std::string> entryNames(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    return names;
}

static bool isFolder(const std::string &path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void removeScratchFolder(const std::string &folder)
{
    for (const std::string &name : entryNames(folder)) {
        const std::string path = folder + "/" + name;
        if (isFolder(path)) {
            removeScratchFolder(path);
        } else {
            unlink(path.c_str());
        }
    }
    rmdir(folder.c_str());
}

std::string patternBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> nonZeroByte(1, 255);
    std::string bytes(size, '\0');
    for (char &byte : bytes) {
        byte = static_cast<char>(nonZeroByte(random));
    }
    return bytes;
}

void writeFolder(const std::string &folder, const FolderImage &image)
{
    for (const auto &entry : image) {
        const std::string path = folder + "/" + entry.first;
        if (entry.second == FOLDER_MARK) {
            mkdir(path.c_str(), 0755);
            continue;
        }
        std::ofstream file(path, std::ios::binary);
        file.write(entry.second.data(), static_cast<std::streamsize>(entry.second.size()));
    }
}

FolderImage readFolder(const std::string &folder)
{
    FolderImage image;
    for (const std::string &name : entryNames(folder)) {
        const std::string path = folder + "/" + name;
        std::string &contents = image[name];
        if (isFolder(path)) {
            contents = FOLDER_MARK;
            continue;
        }
        std::FILE *file = std::fopen(path.c_str(), "rb");
        char buffer[65536];
        std::size_t got = 0;
        while (file != nullptr && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            contents.append(buffer, got);
        }
        if (file == nullptr || std::ferror(file) != 0) {
            contents = "<unreadable>";
        }
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    return image;
}

std::string bytesAt(const std::string &file, std::size_t start, std::size_t count)
{
    return start < file.size() ? file.substr(start, count) : std::string();
}

std::string packedTable(const std::string &pcFile, long pcStart)
{
    std::string table;
    for (std::size_t i = 0; i < MAP_COUNT; ++i) {
        table += bytesAt(pcFile, static_cast<std::size_t>(pcStart) + PC_RECORD_STRIDE * i,
                         MAP_RECORD_BYTES);
    }
    return table;
}

std::string spreadTable(const std::string &macFile)
{
    std::string table;
    for (std::size_t i = 0; i < MAP_COUNT; ++i) {
        std::string slot =
            bytesAt(macFile, static_cast<std::size_t>(MAC_TABLE_OFFSET) + MAP_RECORD_BYTES * i,
                    MAP_RECORD_BYTES);
        slot.resize(PC_RECORD_STRIDE, '\0');
        table += slot;
    }
    return table;
}

// Lays `table` over `file` at `start`; a file that ends before the table's
// end grows to hold it, and the gap reads as zero bytes.
static void writeTableImage(std::string &file, std::size_t start, const std::string &table)
{
    if (file.size() < start + table.size()) {
        file.resize(start + table.size(), '\0');
    }
    file.replace(start, table.size(), table);
}

void modelPcToMac(FolderImage &image, const std::string &pc, const std::string &mac, long pcStart)
{
    writeTableImage(image.at(mac), static_cast<std::size_t>(MAC_TABLE_OFFSET),
                    packedTable(image.at(pc), pcStart));
}

void modelMacToPc(FolderImage &image, const std::string &pc, const std::string &mac, long pcStart)
{
    writeTableImage(image.at(pc), static_cast<std::size_t>(pcStart), spreadTable(image.at(mac)));
}
