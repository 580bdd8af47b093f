#include "run_checks.h"

#include <algorithm>
#include <cstdio>

#include "maptable/map_layout.h"
#include "table_model.h"

namespace {

// Bytes shown on either side of a file's first difference.
const std::size_t EXCERPT_BYTES = 8;

// Bytes `start` to `start + count` of `file` in hexadecimal, the byte at
// `marked` in brackets.
std::string hexExcerpt(const std::string &file, std::size_t start, std::size_t count,
                       std::size_t marked)
{
    std::string shown;
    for (std::size_t i = start; i < std::min(file.size(), start + count); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, i == marked ? "[%02X]" : " %02X ",
                      static_cast<unsigned char>(file[i]));
        shown += hex;
    }
    return shown.empty() ? "(nothing: the file ends before)" : shown;
}

}  // namespace

std::string placeInTables(std::size_t position)
{
    for (const TablePlace &place : TABLE_PLACES) {
        if (position < place.start || position >= place.start + place.bytes) {
            continue;
        }
        const std::size_t record = (position - place.start) / place.stride;
        const std::string where = std::to_string(record) + " of " + place.name;
        if ((position - place.start) % place.stride < MAP_RECORD_BYTES) {
            return "record " + where;
        }
        return "the " + std::to_string(place.stride - MAP_RECORD_BYTES) +
               " spare bytes after record " + where;
    }
    return "outside both tables";
}

testing::AssertionResult sameFile(const std::string &name, const std::string &actual,
                                  const std::string &expected)
{
    const std::size_t common = std::min(actual.size(), expected.size());
    std::size_t first = common;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < common; ++i) {
        if (actual[i] != expected[i] && differing++ == 0) {
            first = i;
        }
    }
    if (differing == 0 && actual.size() == expected.size()) {
        return testing::AssertionSuccess();
    }
    const std::size_t from = first - std::min(first, EXCERPT_BYTES);
    const std::size_t count = first - from + EXCERPT_BYTES;
    return testing::AssertionFailure()
           << printable(name, 80) << " differs from what it should hold, first at byte " << first
           << ", in " << placeInTables(first) << "; " << differing << " of the " << common
           << " bytes both hold differ; it holds " << actual.size() << " bytes, it should hold "
           << expected.size() << ".\n  bytes from " << from
           << ", it holds:      " << hexExcerpt(actual, from, count, first) << "\n  bytes from "
           << from << ", it should hold: " << hexExcerpt(expected, from, count, first);
}

testing::AssertionResult sameFolder(const FolderImage &actual, const FolderImage &expected)
{
    std::string problems;
    for (const auto &entry : expected) {
        const auto found = actual.find(entry.first);
        if (found == actual.end()) {
            problems += "\n" + printable(entry.first, 80) + " is missing";
            continue;
        }
        const testing::AssertionResult same = sameFile(entry.first, found->second, entry.second);
        if (!same) {
            problems += std::string("\n") + same.message();
        }
    }
    for (const auto &entry : actual) {
        if (expected.count(entry.first) == 0) {
            problems += "\n" + printable(entry.first, 80) + " should not be there";
        }
    }
    if (problems.empty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "the folder differs from what it should hold:" << problems;
}

testing::AssertionResult cleanRun(const ToolRun &run)
{
    std::string problems;
    if (run.timedOut) {
        problems += "\nit was killed: still running at the time limit, or past 4 MB of output";
    }
    if (run.exitStatus != 0) {
        problems += "\nits exit status was " + std::to_string(run.exitStatus) +
                    (run.exitStatus == -1 ? " (it did not exit normally)" : "");
    }
    if (!run.errors.empty()) {
        problems += "\nit wrote " + std::to_string(run.errors.size()) +
                    " bytes on standard error: " + printable(run.errors, 1500);
    }
    if (!run.leftBehind.empty()) {
        problems += "\nat exit: " + run.leftBehind;
    }
    if (problems.empty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the run did not end cleanly:" << problems;
}

std::string printable(const std::string &text, std::size_t limit)
{
    std::string shown;
    for (const unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    return shown.size() > limit ? shown.substr(0, limit) + "..." : shown;
}
