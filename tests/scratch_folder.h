#ifndef MAP_DATA_TOOL_TESTS_SCRATCH_FOLDER_H
#define MAP_DATA_TOOL_TESTS_SCRATCH_FOLDER_H

// A folder of fixture files made for one test and removed after it.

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

/// Writes `image` into `folder` (entries holding FOLDER_MARK become folders).
void writeFolder(const std::string &folder, const FolderImage &image);

/// Reads back every entry of `folder`.
FolderImage readFolder(const std::string &folder);

#endif
