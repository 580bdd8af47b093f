#ifndef MAP_DATA_TOOL_CONSOLE_IO_H
#define MAP_DATA_TOOL_CONSOLE_IO_H

// The pieces every prompt and answer of the dialogue is built from.

#include <cstddef>
#include <cstdint>

/// Set from the start of the run until the menu accepts an answer, and again
/// at the end of every menu cycle.
extern bool awaitingChoice;

/// Set by a transfer that did not complete; the menu reports it once and
/// clears it.
extern bool transferFailed;

/// Prints `text` as it stands, with no line end.
void printText(const char *text);

/// Prints a line end and makes everything printed so far visible.
void lineEnd();

/// Skips white space on standard input and stores the next character's code
/// minus the code of '0', as a signed 8-bit value, in `answer`. The rest of
/// the line stays unread for the next read. Returns false, leaving `answer`
/// alone, when standard input has ended or cannot be read.
bool readDigitAnswer(std::int8_t *answer);

/// What `readWord` found.
enum WordRead {
    WORD_FITS,         ///< the word and its terminating zero are in the field
    WORD_TOO_LONG,     ///< the word did not fit; the field holds its start
    WORD_HOLDS_ZERO,   ///< the word fits but holds a zero byte
    WORD_INPUT_ENDED,  ///< standard input ended or failed before a word began
};

/// Skips white space on standard input and consumes the whole word that
/// follows, up to the next white space character (left unread) or the end of
/// input. Stores as much of it as fits in `field`, always zero-terminated.
WordRead readWord(char *field, std::size_t fieldBytes);

#endif
