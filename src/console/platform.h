#ifndef MAP_DATA_TOOL_PLATFORM_H
#define MAP_DATA_TOOL_PLATFORM_H

// What the tool does differently on Windows: how a typed name becomes the
// file it names, how the console's streams are made sure of, and the wait
// before the console window closes.

#include <cstdio>

/// Makes sure that standard input, output and error are open, opening each
/// one that was closed on the null device, so that no file the tool opens
/// later takes its place and receives the console's text. False if one that
/// was closed could not be opened: the tool must then open no file at all.
bool openStandardStreams();

/// Opens, in `mode` ("rb" or "r+b"), the file that the user named by typing
/// `name`, which holds the bytes as read from standard input. Elsewhere a
/// name is its bytes. On Windows the bytes are read as text in the code page
/// they came in (the console's, or for redirected input UTF-8 where they are
/// valid UTF-8 and the ANSI code page otherwise), so that letters outside
/// ASCII name the file they show. Opens only a regular file (or a link to
/// one), and never waits to open it: a FIFO, a device, a socket or a folder
/// opens nothing. Returns null if the file cannot be opened, is not a
/// regular file, or the bytes are no text in that code page.
std::FILE *openTypedName(const char *name, const char *mode);

/// On Windows, waits for a key press, so that a console window that closes
/// with the program stays open until its text has been read: the system's
/// own command processor, by its full path, runs its PAUSE. Elsewhere the
/// terminal stays, as does the web edition's page, and there is nothing to
/// wait for.
void pauseBeforeExit();

#endif
