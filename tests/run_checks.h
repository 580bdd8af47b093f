#ifndef MAP_DATA_TOOL_TESTS_RUN_CHECKS_H
#define MAP_DATA_TOOL_TESTS_RUN_CHECKS_H

// The checks every case makes of a run: that it ended cleanly, and that a
// file or a folder holds what it should. A failure says where and how, in a
// few lines: a file's bytes are never printed beyond a short excerpt.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "scratch_folder.h"
#include "tool_runner.h"

/// Where byte `position` of a file lies, as the tables' layout places it:
/// "record 94 of the Mac table", "the 3 spare bytes after record 12 of the
/// PC table (Ostrel map data)", or "outside both tables".
std::string placeInTables(std::size_t position);

/// Success if `actual` and `expected`, the bytes of the file `name`, are the
/// same; else it names the file, the first differing byte and where it lies
/// in the tables, how many bytes differ, both sizes and a few bytes either
/// side of the first difference.
testing::AssertionResult sameFile(const std::string &name, const std::string &actual,
                                  const std::string &expected);

/// Success if `actual` holds the same entries as `expected`, each file the
/// same bytes (`sameFile`); else every entry missing, extra or different.
testing::AssertionResult sameFolder(const FolderImage &actual, const FolderImage &expected);

/// Success if the tool ended in time, exited with status 0, wrote nothing
/// on standard error and, with the fault library, left no file open and no
/// staging area held; else each of those that failed.
testing::AssertionResult cleanRun(const ToolRun &run);

/// `text` with every byte outside printable ASCII (and the backslash) as
/// \xHH, cut after `limit` characters.
std::string printable(const std::string &text, std::size_t limit = 600);

#endif
