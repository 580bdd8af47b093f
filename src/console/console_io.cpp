#include "console/console_io.h"

#include <cstdio>

bool awaitingChoice = true;
bool transferFailed = false;

// A console that can no longer be written leaves the tool nobody to tell,
// so the results of console writes are deliberately let go.

void printText(const char *text)
{
    (void)std::fputs(text, stdout);
}

void lineEnd()
{
    (void)std::putchar('\n');
    (void)std::fflush(stdout);
}

static bool isWhiteSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Makes the prompt visible, then returns the first character that is not
// white space, or EOF at the end of input or on a read error.
static int skipWhiteSpace()
{
    (void)std::fflush(stdout);
    int c = std::getchar();
    while (c != EOF && isWhiteSpace(c)) {
        c = std::getchar();
    }
    return c;
}

bool readDigitAnswer(std::int8_t *answer)
{
    const int c = skipWhiteSpace();
    if (c == EOF) {
        return false;
    }
    // Bytes above 127 wrap round to negative answers, as a signed 8-bit
    // subtraction would, without relying on how a narrowing cast behaves.
    int value = c - '0';
    if (value > INT8_MAX) {
        value -= 256;
    }
    *answer = static_cast<std::int8_t>(value);
    return true;
}

WordRead readWord(char *field, std::size_t fieldBytes)
{
    int c = skipWhiteSpace();
    if (c == EOF) {
        return WORD_INPUT_ENDED;
    }
    std::size_t length = 0;
    bool holdsZero = false;
    while (c != EOF && !isWhiteSpace(c)) {
        if (length + 1 < fieldBytes) {
            field[length] = static_cast<char>(c);
        }
        holdsZero = holdsZero || c == '\0';
        ++length;
        c = std::getchar();
    }
    if (c != EOF) {
        (void)std::ungetc(c, stdin);
    }
    const bool fits = length < fieldBytes;
    field[fits ? length : fieldBytes - 1] = '\0';
    if (!fits) {
        return WORD_TOO_LONG;
    }
    return holdsZero ? WORD_HOLDS_ZERO : WORD_FITS;
}
