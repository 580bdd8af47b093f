#ifndef MAP_DATA_TOOL_TESTS_DIALOGUE_MODEL_H
#define MAP_DATA_TOOL_TESTS_DIALOGUE_MODEL_H

// What the tool should print and do for a whole standard input, read as the
// tool reads it: answers one character each after white space, names one
// word each, whatever a read leaves feeding the next, the transfers asking
// their own questions, input ending anywhere; and every copy made of the
// files as they stand when it runs. It knows the files of a scratch folder
// only: names the folder does not hold are missing files.

#include <string>
#include <vector>

#include "scratch_folder.h"
#include "table_model.h"

struct DialogueModel {
    std::string output;  ///< as a Linux console shows it
    /// The output as the texts of dialogue_texts.h add up to it:
    /// "START + COPIED + END".
    std::string outputTexts;
    int exitStatus = 0;        ///< 1 once a copy failed, else 0
    std::vector<Copy> copies;  ///< each copy made, in order
    FolderImage files;         ///< the folder after them
};

/// The dialogue that `input` makes with a folder of `files`. A folder, as
/// anything but a regular file, does not open as a file.
DialogueModel modelDialogue(const FolderImage &files, const std::string &input);

/// `text` as a C++ expression of std::string that a case's row can hold:
/// escaped, long runs of one character as std::string(n, 'c').
std::string asCppString(const std::string &text);

/// A row of the table of dialogue cases that makes `model` of `input`.
std::string caseRow(const std::string &name, const std::string &input, const DialogueModel &model);

#endif
