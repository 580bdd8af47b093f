#include "scratch_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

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
