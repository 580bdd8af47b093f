#include "console/platform.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>

// The name as UTF-16, or false if its bytes are no text in `codePage`. A
// few code pages (UTF-7, the ISO 2022 ones) take no flags at all.
static bool wideName(const char *name, UINT codePage, wchar_t *wide, int wideUnits)
{
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, name, -1, wide, wideUnits) != 0) {
        return true;
    }
    return GetLastError() == ERROR_INVALID_FLAGS &&
           MultiByteToWideChar(codePage, 0, name, -1, wide, wideUnits) != 0;
}

// The name as UTF-16, read in the code page its bytes came in: the
// console's, or for redirected input UTF-8 where the bytes are valid UTF-8
// (answer files from current editors) and else the ANSI code page (older
// ones, whose text is almost never valid UTF-8).
static bool typedNameAsWide(const char *name, wchar_t *wide, int wideUnits)
{
    DWORD consoleMode = 0;
    if (GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &consoleMode) != 0) {
        return wideName(name, GetConsoleCP(), wide, wideUnits);
    }
    return wideName(name, CP_UTF8, wide, wideUnits) || wideName(name, CP_ACP, wide, wideUnits);
}

std::FILE *openTypedName(const char *name, const char *mode)
{
    // A name holds at most 31 bytes, and no byte becomes more than one
    // UTF-16 unit: MAX_PATH is room enough.
    wchar_t wide[MAX_PATH];
    wchar_t wideMode[4] = {};
    for (int i = 0; i < 3 && mode[i] != '\0'; ++i) {
        wideMode[i] = static_cast<wchar_t>(mode[i]);
    }
    if (!typedNameAsWide(name, wide, MAX_PATH)) {
        return nullptr;
    }
    return _wfopen(wide, wideMode);
}

void pauseBeforeExit()
{
    (void)std::system("PAUSE");
}

#else

std::FILE *openTypedName(const char *name, const char *mode)
{
    return std::fopen(name, mode);
}

void pauseBeforeExit() {}

#endif
