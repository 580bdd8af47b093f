/*
 * Compares what a run of the tool left behind with what a test expects, and turns each mismatch
 * into a short Google Test failure message. sameFolder walks two folder images and hands files
 * present in both to sameFile, which finds the first differing byte, has placeInTables name its
 * table and record, and quotes the bytes around it. sameOutput does the like for printed text, and
 * cleanRun for the way the process ended. File names, output and standard error pass through
 * printable, so control bytes cannot garble a message.
 */
#include "run_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "maptable/map_layout.h"
#include "table_model.h"

namespace {

// Bytes shown on either side of a file's first difference.
const std::size_t EXCERPT_BYTES = 8;

// Bytes of standard error shown: a sanitizer's whole report, with its every
// frame, but not all of a tool that floods the stream.
const std::size_t ERRORS_SHOWN_BYTES = 20000;
const char *const ERRORS_INDENT = "\n    ";

// Bytes `start` to `start + count` of `file` in hexadecimal, the byte at
// `marked` in brackets.
std::string hexExcerpt(const std::string &file, std::size_t start, std::size_t count,
                       std::size_t marked)
{
    std::string shown;
    for (std::size_t i = start; i < std::min(file.size(), start + count); ++i) {
        char hex[8];
        // The cast stops sign extension where char is signed: byte 0xE9 would otherwise print as
        // FFFFFFE9 and be cut to fit the buffer.
        std::snprintf(hex, sizeof hex, i == marked ? "[%02X]" : " %02X ",
                      static_cast<unsigned char>(file[i]));
        shown += hex;
    }
    // sameFile gets this only for an empty file: a first difference above 0 puts the excerpt's
    // start below the size of both files.
    return shown.empty() ? "(nothing: the file ends before)" : shown;
}

}  // namespace

// Where `position` lies among the table places of one kind of file.
static std::string placeInFile(std::size_t position, bool macFile)
{
    for (const TablePlace &place : TABLE_PLACES) {
        if (place.macLayout != macFile || position < place.start ||
            position >= place.start + place.bytes) {
            continue;
        }
        const std::size_t record = (position - place.start) / place.stride;
        const std::string where = std::to_string(record) + " of " + place.name;
        // Offset 2597 in a PC table is record 12 with remainder 197, the first of its 3 spare
        // bytes. In the Mac layout the stride equals the record size, so the remainder never gets
        // that far.
        if ((position - place.start) % place.stride < MAP_RECORD_BYTES) {
            return "in record " + where;
        }
        return "in the " + std::to_string(place.stride - MAP_RECORD_BYTES) +
               " spare bytes after record " + where;
    }
    return macFile ? "outside the Mac table" : "outside both places of the PC table";
}

std::string placeInTables(std::size_t position, unsigned kinds)
{
    if (kinds == AS_PC_FILE || kinds == AS_MAC_FILE) {
        return placeInFile(position, kinds == AS_MAC_FILE);
    }
    return placeInFile(position, false) + " where it is the PC file, " +
           placeInFile(position, true) + " where it is the Mac file";
}

testing::AssertionResult sameFile(const std::string &name, const std::string &actual,
                                  const std::string &expected, unsigned kinds)
{
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    const std::size_t common = std::min(actual.size(), expected.size());
    // Starting at the common length covers a file that is a prefix of the other: no byte in the
    // loop differs, so the difference is reported where the shorter one ends.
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
    // Taking the smaller value keeps the unsigned subtraction from wrapping near the start: a
    // difference at byte 3 gives from 0 and count 11, one at byte 1355766 gives 1355758 and 16.
    const std::size_t from = first - std::min(first, EXCERPT_BYTES);
    const std::size_t count = first - from + EXCERPT_BYTES;
    return testing::AssertionFailure()
           << printable(name, 80) << " differs from what it should hold, first at byte " << first
           << ", " << placeInTables(first, kinds) << "; " << differing << " of the " << common
           << " bytes both hold differ; it holds " << actual.size() << " bytes, it should hold "
           << expected.size() << ".\n  bytes from " << from
           << ", it holds:      " << hexExcerpt(actual, from, count, first) << "\n  bytes from "
           << from << ", it should hold: " << hexExcerpt(expected, from, count, first);
}

testing::AssertionResult sameFolder(const FolderImage &actual, const FolderImage &expected,
                                    const FileKinds &kinds)
{
    std::string problems;
    // Failures are gathered rather than returned at once, so one message covers the whole folder.
    // This pass finds missing and changed entries; extra ones need the second pass, over `actual`.
    for (const auto &entry : expected) {
        const auto found = actual.find(entry.first);
        if (found == actual.end()) {
            problems += "\n" + printable(entry.first, 80) + " is missing";
            continue;
        }
        const auto kind = kinds.find(entry.first);
        const testing::AssertionResult same =
            sameFile(entry.first, found->second, entry.second,
                     kind != kinds.end() ? kind->second : unsigned{AS_EITHER_FILE});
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

testing::AssertionResult sameOutput(const std::string &actual, const std::string &expected)
{
    // With both ends given, mismatch stops at the end of the shorter text, so a mere prefix fails
    // one of the two size checks below and is reported where it ends.
    const std::size_t first = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
        actual.begin());
    if (first == actual.size() && first == expected.size()) {
        return testing::AssertionSuccess();
    }
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(actual.begin(), actual.begin() + first, '\n'));
    const std::size_t from = first - std::min<std::size_t>(first, 40);
    return testing::AssertionFailure()
           << "the output differs from what a user should see, first at byte " << first << " (line "
           << line << "); it is " << actual.size() << " bytes long, it should be "
           << expected.size() << ".\n  from byte " << from << ", it printed:      \""
           << printable(bytesAt(actual, from, 140), 200) << "\"\n  from byte " << from
           << ", it should print: \"" << printable(bytesAt(expected, from, 140), 200) << "\"";
}

// "SIGABRT, 6", with " (Aborted)" if `described`.
static std::string signalName(int signal, bool described)
{
    // glibc gives the name without its SIG, and null for a number it has no name for; building a
    // string from that null would be undefined, hence the test below.
    const char *abbreviation = sigabbrev_np(signal);
    const char *description = described ? strsignal(signal) : nullptr;
    return (abbreviation != nullptr ? "SIG" + std::string(abbreviation) : "signal") + ", " +
           std::to_string(signal) +
           (description != nullptr ? " (" + std::string(description) + ")" : "");
}

// `errors` as the tool printed them: each line on a line of its own,
// indented, each byte outside printable ASCII escaped where it stands; cut
// after ERRORS_SHOWN_BYTES, saying how many more there were.
static std::string errorLines(const std::string &errors)
{
    // The cap counts bytes of the input, not of the result: 50000 bytes show 20000 and leave 30000
    // for the closing note, while escapes and indents lengthen the shown part.
    const std::size_t shownBytes = std::min(errors.size(), ERRORS_SHOWN_BYTES);
    std::string shown = ERRORS_INDENT;
    for (std::size_t i = 0; i < shownBytes; ++i) {
        // A newline at the very end adds no line, so the report does not close on an empty indent.
        if (errors[i] != '\n') {
            shown += printable(errors.substr(i, 1));
        } else if (i + 1 < errors.size()) {
            shown += ERRORS_INDENT;
        }
    }
    if (shownBytes < errors.size()) {
        shown += std::string("...") + ERRORS_INDENT + "(" +
                 std::to_string(errors.size() - shownBytes) + " bytes more, not shown)";
    }
    return shown;
}

testing::AssertionResult cleanRun(const ToolRun &run, int exitStatus)
{
    std::string problems;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", run.seconds);
    const std::string sent = " (the runner sent " + signalName(run.signal, false) + ")";
    // What a stopped tool had printed last says where it stopped.
    const std::string printedLast =
        ", having printed last: \"" +
        printable(
            run.output.substr(run.output.size() - std::min<std::size_t>(run.output.size(), 200))) +
        "\"";
    // The limits are tested before the signal because the runner stops a tool with one, which
    // would otherwise read as the tool's own crash. Only the first match in this chain is
    // reported, so a killed tool's exit status is not judged.
    if (run.limitHit == IDLE_LIMIT) {
        // to_string writes six decimals and the cut keeps four characters: 300 ms becomes 0.300000
        // and then 0.30, 10000 ms becomes 10.0.
        problems += "\nit was killed as hung, at the idle limit: it printed nothing, took no input "
                    "and used no processor time for " +
                    std::to_string(run.limitMs / 1000.0).substr(0, 4) + " s, " + seconds +
                    " s after it started" + printedLast + sent;
    } else if (run.limitHit == PROCESSOR_LIMIT) {
        problems += "\nit was killed as stuck, at the processor time limit: its processes used " +
                    std::to_string(run.limitMs / 1000.0).substr(0, 4) + " s of processor time, " +
                    seconds + " s after it started" + printedLast + sent;
    } else if (run.limitHit == OUTPUT_LIMIT) {
        problems += "\nit was killed at the output limit: past " +
                    std::to_string(OUTPUT_LIMIT_BYTES >> 20) +
                    " MB of output, which only a tool stuck in a loop prints" + sent;
    } else if (run.signal != 0) {
        problems += "\nit died of a signal: " + signalName(run.signal, true);
    } else if (run.exitStatus != exitStatus) {
        problems += "\nits exit status was " + std::to_string(run.exitStatus) +
                    ", where it should be " + std::to_string(exitStatus) +
                    (exitStatus == 0 ? ": no copy failed" : ": a copy failed");
    }
    if (!run.errors.empty()) {
        problems += "\nit wrote " + std::to_string(run.errors.size()) +
                    " bytes on standard error:" + errorLines(run.errors);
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
        // The backslash is escaped as well, so that a backslash in the result always starts an
        // escape and cannot be the tool's own.
        if (c >= 32 && c < 127 && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    // The limit applies to the escaped text, where one byte may take four characters, so a cut can
    // fall inside an escape; the dots come on top of it.
    return shown.size() > limit ? shown.substr(0, limit) + "..." : shown;
}
