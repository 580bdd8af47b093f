#ifndef MAP_DATA_TOOL_PLATFORM_H
#define MAP_DATA_TOOL_PLATFORM_H

// What the tool does differently on Windows: how a typed name becomes the
// file it names, and the wait before the console window closes.

#include <cstdio>

/// Opens, in `mode`, the file that the user named by typing `name`, which
/// holds the bytes as read from standard input. Elsewhere a name is its
/// bytes. On Windows the bytes are read as text in the code page they came
/// in (the console's, or for redirected input UTF-8 where they are valid
/// UTF-8 and the ANSI code page otherwise), so that letters outside ASCII
/// name the file they show. Returns null if the file cannot be opened, or
/// the bytes are no text in that code page.
std::FILE *openTypedName(const char *name, const char *mode);

/// On Windows, waits for a key press, so that a console window that closes
/// with the program stays open until its text has been read. Elsewhere the
/// terminal stays, as does the web edition's page, and there is nothing to
/// wait for.
void pauseBeforeExit();

#endif
