/*
 * Simulates a whole console session in memory, over a map of file names to contents, and turns the
 * result into source text for a table of test cases. modelDialogue seeds a Dialogue with the
 * folder and runs its menu loop, where one shared Reader position feeds menu answers, names and
 * variant answers alike. Each printed text is recorded twice, as characters and as the name of its
 * constant. The list of names is then shortened into an expression, which caseRow sets beside the
 * escaped input, the exit status and the copies made.
 */
#include "dialogue_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "dialogue_texts.h"
#include "maptable/map_layout.h"

namespace {

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Standard input as the tool takes it: each read skips white space first
// and leaves the rest for the next.
struct Reader {
    // Held by reference, so the input string must outlive the reader.
    const std::string &input;
    std::size_t next;

    void skipWhiteSpace()
    {
        while (next < input.size() && isWhiteSpace(input[next])) {
            ++next;
        }
    }

    // The next character's code minus that of '0', as a signed 8-bit value;
    // false at the end of input.
    bool answer(int *value)
    {
        skipWhiteSpace();
        if (next == input.size()) {
            // The value is left as it was, which run() relies on to make the end of input an exit.
            return false;
        }
        *value = static_cast<unsigned char>(input[next++]) - '0';
        // Bytes of 176 and up wrap to negative values: 0xC8 is 200, less 48 gives 152, less 256
        // gives -104. No such byte can pass for an answer.
        if (*value > 127) {
            *value -= 256;
        }
        return true;
    }

    // The next word, up to white space or the end of input; false if input
    // ends before it begins.
    bool word(std::string *text)
    {
        skipWhiteSpace();
        if (next == input.size()) {
            return false;
        }
        const std::size_t start = next;
        while (next < input.size() && !isWhiteSpace(input[next])) {
            ++next;
        }
        *text = input.substr(start, next - start);
        return true;
    }
};

// State of one session: the folder in model.files changes as copies are made, so later transfers
// see the results of earlier ones.
struct Dialogue {
    Reader reader;
    DialogueModel model;
    std::vector<std::string> texts;

    // `name` must be the identifier of the constant passed as `text`, since it ends up in an
    // expression that has to add up to the same output.
    void say(const std::string &text, const char *name)
    {
        model.output += text;
        texts.emplace_back(name);
    }

    // Whether the file named `name` opens: only a regular file does.
    bool opens(const std::string &name) const
    {
        const auto file = model.files.find(name);
        if (name.find('\0') != std::string::npos || file == model.files.end()) {
            return false;
        }
        return file->second != FOLDER_MARK;
    }

    // Whether the source file holds every record of its table whole.
    bool holdsTable(const std::string &name, bool pcFile, long pcStart) const
    {
        const std::string &file = model.files.at(name);
        // The last PC record counts without the spare bytes that fill out its stride, so a file
        // ending right after that record's data still holds the table whole. at() needs a name
        // that is in the folder; transfer() calls opens() first.
        const std::size_t end = pcFile
                                    ? static_cast<std::size_t>(pcStart) +
                                          PC_RECORD_STRIDE * (MAP_COUNT - 1) + MAP_RECORD_BYTES
                                    : static_cast<std::size_t>(MAC_TABLE_OFFSET) + MAC_TABLE_BYTES;
        return file != FOLDER_MARK && file.size() >= end;
    }

    // One transfer, from its first question; false if it failed.
    bool transfer(bool pcIsSource)
    {
        std::string pc;
        std::string mac;
        say(PC_NAME_PROMPT, "PC_NAME_PROMPT");
        if (!reader.word(&pc)) {
            return false;
        }
        say(MAC_NAME_PROMPT, "MAC_NAME_PROMPT");
        if (!reader.word(&mac)) {
            return false;
        }
        // Both names are read before either is checked, so a bad PC name still uses up the Mac
        // name, and the next menu answer starts after both.
        say(NAMES_TAKEN, "NAMES_TAKEN");
        // A name of exactly FILE_NAME_BYTES characters is already too long. Length comes before
        // opening, and the PC file before the Mac file, so only the first problem is reported.
        if (pc.size() >= FILE_NAME_BYTES) {
            say(PC_NAME_TOO_LONG, "PC_NAME_TOO_LONG");
            return false;
        }
        if (!opens(pc)) {
            say(PC_OPEN_FAILED, "PC_OPEN_FAILED");
            return false;
        }
        if (mac.size() >= FILE_NAME_BYTES) {
            say(MAC_NAME_TOO_LONG, "MAC_NAME_TOO_LONG");
            return false;
        }
        if (!opens(mac)) {
            say(MAC_OPEN_FAILED, "MAC_OPEN_FAILED");
            return false;
        }
        int answer = 0;
        while (answer == 0) {
            say(VARIANT, "VARIANT");
            if (!reader.answer(&answer)) {
                return false;
            }
            if (answer > 2 || answer <= 0) {
                say(WRONG, "WRONG");
                // Zero means no valid answer yet, so resetting to it repeats the question; a typed
                // 0 lands here too.
                answer = 0;
            }
        }
        const long pcStart = answer == 1 ? PC_TABLE_OFFSET_ORIGINAL : PC_TABLE_OFFSET_OSTREL;
        // Only the source has to hold a full table; a destination may be shorter.
        if (!holdsTable(pcIsSource ? pc : mac, pcIsSource, pcStart)) {
            say(pcIsSource ? PC_READ_FAILED : MAC_READ_FAILED,
                pcIsSource ? "PC_READ_FAILED" : "MAC_READ_FAILED");
            return false;
        }
        // Both directions take the PC name first, whichever file is the source.
        model.copies.push_back(pcIsSource ? pcToMac(pc, mac, pcStart) : macToPc(pc, mac, pcStart));
        applyCopy(model.files, model.copies.back());
        return true;
    }

    // The menu: the end of input answers 3.
    void run()
    {
        say(BANNER, "BANNER");
        bool running = true;
        while (running) {
            say(CYCLE, "CYCLE");
            int answer = 3;
            (void)reader.answer(&answer);
            bool failed = false;
            while (answer != 1 && answer != 2 && answer != 3) {
                say(INVALID, "INVALID");
                // Without this reset, input ending after a wrong answer would leave that answer in
                // place and the loop would never end.
                answer = 3;
                (void)reader.answer(&answer);
            }
            if (answer == 3) {
                running = false;
            } else {
                say(THANKS, "THANKS");
                failed = !transfer(answer == 1);
            }
            if (failed) {
                say(NOTICE, "NOTICE");
                // Stays 1 for the rest of the session, even if later transfers succeed.
                model.exitStatus = 1;
            }
        }
        say(FAREWELL, "FAREWELL");
    }
};

// Replaces each run of `parts` in `texts` by `whole`; at the end only, if
// `atEnd`, or at the start only, if `atStart`.
void combine(std::vector<std::string> &texts, const std::vector<std::string> &parts,
             const std::string &whole, bool atStart = false, bool atEnd = false)
{
    std::vector<std::string> combined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The length test comes first so that std::equal never reads past the end of `texts`.
        // `parts` must not be empty, or the index would not advance.
        const bool fits = i + parts.size() <= texts.size() && (!atStart || i == 0) &&
                          (!atEnd || i + parts.size() == texts.size()) &&
                          std::equal(parts.begin(), parts.end(), texts.begin() + i);
        if (fits) {
            combined.push_back(whole);
            i += parts.size() - 1;
        } else {
            combined.push_back(texts[i]);
        }
    }
    texts = combined;
}

// A character as a C++ character literal's contents would hold it, or as a
// string literal's where `inString`.
std::string escaped(char c, bool inString)
{
    switch (c) {
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    case '\r':
        return "\\r";
    case '\v':
        return "\\v";
    case '\f':
        return "\\f";
    case '\\':
        return "\\\\";
    case '"':
        return inString ? "\\\"" : "\"";
    case '\'':
        return inString ? "'" : "\\'";
    default:
        break;
    }
    // Unsigned, so that a byte such as 0xC8 prints as \xC8 and not as a sign-extended value.
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code < 127) {
        return std::string(1, c);
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", code);
    return hex;
}

}  // namespace

DialogueModel modelDialogue(const FolderImage &files, const std::string &input)
{
    Dialogue dialogue{Reader{input, 0}, DialogueModel{}, {}};
    dialogue.model.files = files;
    dialogue.run();
    std::vector<std::string> &texts = dialogue.texts;
    // Order matters: COPIED is built from NAMES, and START claims the first CYCLE before END can.
    // Exiting at once thus gives START + FAREWELL, while one good copy and an exit give START +
    // COPIED + END.
    combine(texts, {"PC_NAME_PROMPT", "MAC_NAME_PROMPT", "NAMES_TAKEN"}, "NAMES");
    combine(texts, {"THANKS", "NAMES", "VARIANT"}, "COPIED");
    combine(texts, {"BANNER", "CYCLE"}, "START", true);
    combine(texts, {"CYCLE", "FAREWELL"}, "END", false, true);
    for (const std::string &text : texts) {
        dialogue.model.outputTexts += (dialogue.model.outputTexts.empty() ? "" : " + ") + text;
    }
    return dialogue.model;
}

std::string asCppString(const std::string &text)
{
    std::vector<std::string> pieces;
    std::string literal;
    const auto endLiteral = [&]() {
        if (!literal.empty()) {
            pieces.push_back("\"" + literal + "\"");
            literal.clear();
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t run = 1;
        while (i + run < text.size() && text[i + run] == text[i]) {
            ++run;
        }
        // Zero bytes get a piece of their own at any length, because a literal converted to
        // std::string would stop at the first one: a, zero, b becomes "a" + std::string(1, '\0') +
        // "b". Two literals are never neighbours in `pieces`, so each + has a std::string on one
        // side.
        if (run >= 16 || text[i] == '\0') {
            endLiteral();
            pieces.push_back("std::string(" + std::to_string(run) + ", '" +
                             (text[i] == '\0' ? "\\0" : escaped(text[i], false)) + "')");
            i += run;
            continue;
        }
        const std::string shown = escaped(text[i], true);
        // A hexadecimal escape would swallow a hexadecimal digit after it.
        if (!literal.empty() && literal.size() >= 4 &&
            literal.compare(literal.size() - 4, 2, "\\x") == 0 &&
            std::isxdigit(static_cast<unsigned char>(text[i])) != 0) {
            // Closes the literal and opens another, which the compiler joins after reading the
            // escapes: byte 0xC8 followed by a is written "\xC8" "a".
            literal += "\" \"";
        }
        literal += shown;
        ++i;
    }
    endLiteral();
    if (pieces.empty()) {
        return "\"\"";
    }
    std::string expression;
    for (const std::string &piece : pieces) {
        expression += (expression.empty() ? "" : " + ") + piece;
    }
    return expression;
}

// The fields follow the order of DialogueCase and leave out the platforms, which then take their
// default. `name` goes in unescaped, so it must hold no quotes or backslashes.
std::string caseRow(const std::string &name, const std::string &input, const DialogueModel &model)
{
    std::string copies;
    for (const Copy &copy : model.copies) {
        copies += std::string(copies.empty() ? "" : ", ") +
                  (copy.pcToMac ? "pcToMac(" : "macToPc(") + asCppString(copy.pc) + ", " +
                  asCppString(copy.mac) + ", " +
                  (copy.pcStart == PC_TABLE_OFFSET_ORIGINAL ? "ORIGINAL" : "OSTREL") + ")";
    }
    return "{\"" + name + "\", " + asCppString(input) + ", " + model.outputTexts + ", " +
           std::to_string(model.exitStatus) + ", " +
           (copies.empty() ? "NOTHING_COPIED" : "copying(" + copies + ")") + "},";
}
