#ifndef MAP_DATA_TOOL_TESTS_RUN_CHECKS_H
#define MAP_DATA_TOOL_TESTS_RUN_CHECKS_H

// The checks every case makes of a run: that it ended cleanly, and that a
// file or a folder holds what it should. A failure says where and how, in a
// few lines: a file's bytes are never printed beyond a short excerpt.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "scratch_folder.h"
#include "table_model.h"
#include "tool_runner.h"

/// Where byte `position` of a file lies, for the kinds of file it served
/// as (FileKind): "in record 94 of the Mac table", "in the 3 spare bytes
/// after record 12 of the PC table (Ostrel map data)", "outside the Mac table";
/// for a file that served as both, or as neither, the place for each.
std::string placeInTables(std::size_t position, unsigned kinds);

/// Success if `actual` and `expected`, the bytes of the file `name`, are the
/// same; else it names the file, the first differing byte and where it lies
/// in the tables of a file of `kinds`, how many bytes differ, both sizes and
/// a few bytes either side of the first difference.
testing::AssertionResult sameFile(const std::string &name, const std::string &actual,
                                  const std::string &expected, unsigned kinds = AS_EITHER_FILE);

/// Success if `actual` holds the same entries as `expected`, each file the
/// same bytes (`sameFile`, with the file's kind from `kinds`, either where it
/// has none); else every entry missing, extra or different.
testing::AssertionResult sameFolder(const FolderImage &actual, const FolderImage &expected,
                                    const FileKinds &kinds = {});

/// Success if the tool printed `expected`; else the first differing byte,
/// its line, both lengths, and a stretch of each from a little before it.
testing::AssertionResult sameOutput(const std::string &actual, const std::string &expected);

/// Success if the tool ended by itself in time, exited with `exitStatus`
/// (1 where a copy failed, else 0), wrote nothing on standard error and,
/// with the fault library, left no file open, closed none twice and held no
/// staging area; else each of those that failed: the limit it was killed
/// at, the signal it died of, or the status it gave, and what it wrote on
/// standard error as it wrote it.
testing::AssertionResult cleanRun(const ToolRun &run, int exitStatus);

/// `text` with every byte outside printable ASCII (and the backslash) as
/// \xHH, cut after `limit` characters.
std::string printable(const std::string &text, std::size_t limit = 600);

#endif
