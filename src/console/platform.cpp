#include "console/platform.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

const char *const NULL_DEVICE = "NUL";

// A standard stream with no handle of its own: the C runtime marks it so
// (or as INVALID_HANDLE_VALUE, as older runtimes do).
static bool streamClosed(int fd)
{
    const intptr_t handle = _get_osfhandle(fd);
    return handle == -1 || handle == -2;
}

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
    // A device (CON, NUL, COM1) or a pipe is no file to copy: CON would
    // wait for the console's keys.
    std::FILE *file = _wfopen(wide, wideMode);
    if (file != nullptr &&
        GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != FILE_TYPE_DISK) {
        (void)std::fclose(file);
        file = nullptr;
    }
    return file;
}

// The command processor is run from the system's folder by its full path:
// a search for cmd.exe (as system() makes where COMSPEC is not set) would
// try the current folder first, which is the game's, a folder of
// downloaded files.
void pauseBeforeExit()
{
    const wchar_t SHELL_NAME[] = L"\\cmd.exe";
    const UINT nameUnits = sizeof SHELL_NAME / sizeof SHELL_NAME[0];  // its end's zero too
    wchar_t shell[MAX_PATH];
    const UINT folderUnits = GetSystemDirectoryW(shell, MAX_PATH);
    if (folderUnits == 0 || folderUnits + nameUnits > MAX_PATH) {
        return;
    }
    for (UINT i = 0; i < nameUnits; ++i) {
        shell[folderUnits + i] = SHELL_NAME[i];
    }
    wchar_t commandLine[] = L"cmd.exe /c PAUSE";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // Inheriting handles, as system() does, so that a redirected standard
    // stream is the pause's too.
    if (CreateProcessW(shell, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process) != 0) {
        (void)WaitForSingleObject(process.hProcess, INFINITE);
        (void)CloseHandle(process.hThread);
        (void)CloseHandle(process.hProcess);
    }
}

#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char *const NULL_DEVICE = "/dev/null";

#ifdef __wasi__
#include <wasi/api.h>

// The host gives the module its three streams, and numbers the files it
// opens after its folder's.
static bool streamClosed(int)
{
    return false;
}

static bool isRegularFile(int fd)
{
    __wasi_fdstat_t status;
    return __wasi_fd_fdstat_get(fd, &status) == 0 &&
           status.fs_filetype == __WASI_FILETYPE_REGULAR_FILE;
}
#else
static bool streamClosed(int fd)
{
    return fcntl(fd, F_GETFD) == -1;
}

static bool isRegularFile(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}
#endif

// Opened without waiting, since a FIFO would wait for a writer for ever,
// then kept only if it is a regular file; O_NONBLOCK has no effect on a
// regular file's reads and writes.
std::FILE *openTypedName(const char *name, const char *mode)
{
    const int access = mode[1] == '+' ? O_RDWR : O_RDONLY;  // "r+b" or "rb"
    const int fd = open(name, access | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE *file = isRegularFile(fd) ? fdopen(fd, mode) : nullptr;
    if (file == nullptr) {
        (void)close(fd);
    }
    return file;
}

void pauseBeforeExit() {}

#endif

// Each closed one in turn takes the lowest free number, which is its own.
bool openStandardStreams()
{
    std::FILE *const streams[] = {stdin, stdout, stderr};
    for (int fd = 0; fd < 3; ++fd) {
        if (streamClosed(fd) &&
            std::freopen(NULL_DEVICE, fd == 0 ? "r" : "w", streams[fd]) == nullptr) {
            return false;
        }
    }
    return true;
}
