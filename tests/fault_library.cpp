// Preloaded into the tool under test (LD_PRELOAD) to make one call of a C
// library function fail the way the platform fails it, and to tell
// afterwards what the tool left behind.
//
// MAP_DATA_TOOL_FAULT="fread 3" makes the third fread on one of the tool's
// files fail; without it nothing fails. The tool opens a file as a
// descriptor (open), looks at what it opened (fstat), and makes a stream of
// it (fdopen); it may put a standard stream that was closed on the null
// device (freopen). MAP_DATA_TOOL_FAULT_REPORT names a
// file that the library opens as it loads, so that a tool that later uses up
// its file descriptors cannot keep the report from being written; at exit
// it receives each of the tool's files still open and each closed twice, by
// name, how many staging areas were not released, the call made to fail,
// and every counted call in the order made ("fseek 2 game.exe"), so that a
// test can pick the calls to fail from a good run. Calls on the console's
// streams are neither counted nor failed: only streams this library saw
// opened are the tool's files. A stream closed a second time is not handed
// on to the C library, which would free it twice.
//
// A tool built with _FORTIFY_SOURCE calls __fread_chk where its source says
// fread, and may call __open_2 where it says open; each pair counts as one.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using FopenFunction = std::FILE *(*)(const char *, const char *);
using OpenFunction = int (*)(const char *, int, ...);
using OpenCheckedFunction = int (*)(const char *, int);
using FstatFunction = int (*)(int, struct stat *);
using CloseFunction = int (*)(int);
using FreopenFunction = std::FILE *(*)(const char *, const char *, std::FILE *);
using FseekFunction = int (*)(std::FILE *, long, int);
using FreadFunction = std::size_t (*)(void *, std::size_t, std::size_t, std::FILE *);
using FreadCheckedFunction = std::size_t (*)(void *, std::size_t, std::size_t, std::size_t,
                                             std::FILE *);
using FwriteFunction = std::size_t (*)(const void *, std::size_t, std::size_t, std::FILE *);
using StreamFunction = int (*)(std::FILE *);
using FdopenFunction = std::FILE *(*)(int, const char *);
using TmpfileFunction = std::FILE *(*)();
using FmemopenFunction = std::FILE *(*)(void *, std::size_t, const char *);
using OpenMemstreamFunction = std::FILE *(*)(char **, std::size_t *);
using CallocFunction = void *(*)(std::size_t, std::size_t);
using FreeFunction = void (*)(void *);

OpenFunction realOpen;
OpenCheckedFunction realOpenChecked;
FstatFunction realFstat;
CloseFunction realClose;
FreopenFunction realFreopen;
FseekFunction realFseek;
FreadFunction realFread;
FreadCheckedFunction realFreadChecked;
FwriteFunction realFwrite;
StreamFunction realFflush;
StreamFunction realFclose;
FdopenFunction realFdopen;
FopenFunction realPopen;
TmpfileFunction realTmpfile;
FmemopenFunction realFmemopen;
OpenMemstreamFunction realOpenMemstream;
CallocFunction realCalloc;
FreeFunction realFree;

// dlsym may itself ask for zeroed memory before the real calloc is known.
alignas(16) char bootstrapArena[4096];
std::size_t bootstrapUsed;
bool resolving;

const std::size_t MAX_FILES = 64;
const std::size_t NAME_BYTES = 48;
struct OpenFile {
    std::FILE *stream;
    char name[NAME_BYTES];
    unsigned opening;  // the number of the open that opened it
};
OpenFile openFiles[MAX_FILES];
// The tool's files open as descriptors that no stream holds yet.
struct OpenDescriptor {
    bool held;
    int fd;
    char name[NAME_BYTES];
    unsigned opening;
};
OpenDescriptor openDescriptors[MAX_FILES];
// Streams the tool has closed, until a new one takes the same address.
OpenFile closedFiles[MAX_FILES];
std::size_t closedCount;  // all ever closed; the last MAX_FILES are kept
// The names of streams closed a second time.
OpenFile closedTwice[MAX_FILES];
std::size_t closedTwiceCount;

const std::size_t MAX_AREAS = 64;
void *liveAreas[MAX_AREAS];
std::size_t lostAreas;  // more live areas than could be tracked

const std::size_t MAX_TRACE = 16384;
struct Call {
    const char *function;
    unsigned number;
    char file[NAME_BYTES];
};
Call trace[MAX_TRACE];
std::size_t traced;

const char *const FUNCTIONS[] = {"open",   "fstat",  "fdopen", "fseek",  "fread",
                                 "fwrite", "fflush", "fclose", "calloc", "freopen"};
const std::size_t FUNCTION_COUNT = sizeof FUNCTIONS / sizeof FUNCTIONS[0];
unsigned callCounts[FUNCTION_COUNT];
char faultFunction[16];
unsigned faultNumber;
char faultMade[NAME_BYTES + 32];
int reportFile = -1;

void *resolve(const char *name)
{
    resolving = true;
    void *function = dlsym(RTLD_NEXT, name);
    resolving = false;
    return function;
}

// Read at the first counted call: by then the tool runs, and every library
// it calls into has started.
void readFaultSetting()
{
    static bool read = false;
    if (read) {
        return;
    }
    read = true;
    const char *setting = std::getenv("MAP_DATA_TOOL_FAULT");
    if (setting != nullptr && std::sscanf(setting, "%15s %u", faultFunction, &faultNumber) != 2) {
        faultNumber = 0;
    }
}

// Finds the functions this library stands in front of. It runs when the
// library is loaded, or earlier if another library's start-up calls one.
void resolveAll()
{
    if (realFclose != nullptr) {
        return;
    }
    realCalloc = reinterpret_cast<CallocFunction>(resolve("calloc"));
    realFree = reinterpret_cast<FreeFunction>(resolve("free"));
    realOpen = reinterpret_cast<OpenFunction>(resolve("open"));
    realOpenChecked = reinterpret_cast<OpenCheckedFunction>(resolve("__open_2"));
    realFstat = reinterpret_cast<FstatFunction>(resolve("fstat"));
    realClose = reinterpret_cast<CloseFunction>(resolve("close"));
    realFreopen = reinterpret_cast<FreopenFunction>(resolve("freopen"));
    realFseek = reinterpret_cast<FseekFunction>(resolve("fseek"));
    realFread = reinterpret_cast<FreadFunction>(resolve("fread"));
    realFreadChecked = reinterpret_cast<FreadCheckedFunction>(resolve("__fread_chk"));
    realFwrite = reinterpret_cast<FwriteFunction>(resolve("fwrite"));
    realFflush = reinterpret_cast<StreamFunction>(resolve("fflush"));
    realFdopen = reinterpret_cast<FdopenFunction>(resolve("fdopen"));
    realPopen = reinterpret_cast<FopenFunction>(resolve("popen"));
    realTmpfile = reinterpret_cast<TmpfileFunction>(resolve("tmpfile"));
    realFmemopen = reinterpret_cast<FmemopenFunction>(resolve("fmemopen"));
    realOpenMemstream = reinterpret_cast<OpenMemstreamFunction>(resolve("open_memstream"));
    // Last: the others are known once this is.
    realFclose = reinterpret_cast<StreamFunction>(resolve("fclose"));
}

void writeText(int fd, const char *text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t put = write(fd, text, left);
        if (put <= 0) {
            return;
        }
        text += put;
        left -= static_cast<std::size_t>(put);
    }
}

// Opens the report while the tool has every descriptor but three free, and
// says at once that the library is loaded. The report never takes the
// number of a standard stream that was closed: the tool must find it closed.
__attribute__((constructor)) void startUp()
{
    resolveAll();
    const char *path = std::getenv("MAP_DATA_TOOL_FAULT_REPORT");
    if (path != nullptr) {
        reportFile = realOpen(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (reportFile >= 0 && reportFile <= STDERR_FILENO) {
        const int moved = fcntl(reportFile, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        realClose(reportFile);
        reportFile = moved;
    }
    if (reportFile >= 0) {
        writeText(reportFile, "fault library loaded\n");
    }
}

// The tool's file behind `stream`, or null for the console's streams.
OpenFile *trackedFile(const std::FILE *stream)
{
    resolveAll();
    for (OpenFile &file : openFiles) {
        if (stream != nullptr && file.stream == stream) {
            return &file;
        }
    }
    return nullptr;
}

// Counts the call, records it, and says whether it is the one to fail.
bool countCall(const char *function, const char *file)
{
    readFaultSetting();
    std::size_t index = 0;
    while (std::strcmp(FUNCTIONS[index], function) != 0) {
        ++index;
    }
    const unsigned number = ++callCounts[index];
    if (traced < MAX_TRACE) {
        trace[traced].function = FUNCTIONS[index];
        trace[traced].number = number;
        std::snprintf(trace[traced].file, NAME_BYTES, "%s", file);
        ++traced;
    }
    const bool fails = number == faultNumber && std::strcmp(function, faultFunction) == 0;
    if (fails) {
        std::snprintf(faultMade, sizeof faultMade, "%s %u %s", FUNCTIONS[index], number, file);
    }
    return fails;
}

void writeLine(const char *label, const char *text)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s%s\n", label, text);
    writeText(reportFile, line);
}

// "game.exe (open 3)": the file, and which opening of a file it was.
void writeFileLine(const char *label, const char *name, unsigned opening)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s%s (open %u)\n", label, name, opening);
    writeText(reportFile, line);
}

__attribute__((destructor)) void writeReport()
{
    if (reportFile < 0) {
        return;
    }
    for (const OpenFile &file : openFiles) {
        if (file.stream != nullptr) {
            writeFileLine("file left open: ", file.name, file.opening);
        }
    }
    for (const OpenDescriptor &descriptor : openDescriptors) {
        if (descriptor.held) {
            writeFileLine("file left open: ", descriptor.name, descriptor.opening);
        }
    }
    for (std::size_t i = 0; i < closedTwiceCount && i < MAX_FILES; ++i) {
        writeFileLine("file closed twice: ", closedTwice[i].name, closedTwice[i].opening);
    }
    std::size_t areasHeld = lostAreas;
    for (const void *area : liveAreas) {
        areasHeld += area != nullptr ? 1 : 0;
    }
    char count[32];
    std::snprintf(count, sizeof count, "%zu", areasHeld);
    writeLine("staging areas left: ", count);
    if (faultMade[0] != '\0') {
        writeLine("call made to fail: ", faultMade);
    }
    for (std::size_t i = 0; i < traced; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %u %s\n", trace[i].function, trace[i].number,
                      trace[i].file);
        writeText(reportFile, line);
    }
    writeText(reportFile, "report complete\n");
    realClose(reportFile);
}

// The stream the tool closed before at this address, or null.
OpenFile *closedFile(const std::FILE *stream)
{
    for (OpenFile &file : closedFiles) {
        if (stream != nullptr && file.stream == stream) {
            return &file;
        }
    }
    return nullptr;
}

// A new stream at the address of one closed before is no stream closed
// twice when it is closed: the C library gave the memory out again.
std::FILE *opened(std::FILE *stream)
{
    OpenFile *reused = closedFile(stream);
    if (reused != nullptr) {
        reused->stream = nullptr;
    }
    return stream;
}

// The tool's file behind descriptor `fd`, until a stream holds it.
OpenDescriptor *trackedDescriptor(int fd)
{
    for (OpenDescriptor &descriptor : openDescriptors) {
        if (descriptor.held && descriptor.fd == fd) {
            return &descriptor;
        }
    }
    return nullptr;
}

// The tool creates no file: an open that may create one is another's (the
// coverage counters', say), neither counted nor failed.
int openCounted(const char *name, int flags, mode_t mode, bool checked)
{
    resolveAll();
    if ((flags & O_CREAT) != 0) {
        return realOpen(name, flags, mode);
    }
    if (countCall("open", name)) {
        errno = EACCES;
        return -1;
    }
    const int fd = checked ? realOpenChecked(name, flags) : realOpen(name, flags);
    for (OpenDescriptor &descriptor : openDescriptors) {
        if (fd >= 0 && !descriptor.held) {
            descriptor.held = true;
            descriptor.fd = fd;
            std::snprintf(descriptor.name, NAME_BYTES, "%s", name);
            descriptor.opening = callCounts[0];  // open is counted first
            break;
        }
    }
    return fd;
}

}  // namespace

extern "C" {

int open(const char *name, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    return openCounted(name, flags, mode, false);
}

int __open_2(const char *name, int flags)
{
    return openCounted(name, flags, 0, true);
}

int fstat(int fd, struct stat *status)
{
    resolveAll();
    const OpenDescriptor *descriptor = trackedDescriptor(fd);
    if (descriptor != nullptr && countCall("fstat", descriptor->name)) {
        errno = EIO;
        return -1;
    }
    return realFstat(fd, status);
}

// A descriptor of the tool's given up without a stream: the file it
// refused, not being a regular one.
int close(int fd)
{
    resolveAll();
    OpenDescriptor *descriptor = trackedDescriptor(fd);
    if (descriptor != nullptr) {
        descriptor->held = false;
    }
    return realClose(fd);
}

// A stream made of one of the tool's descriptors is its file from then on;
// streams made by other means (the coverage counters' files, for one) are
// watched only for taking the address of a file closed before.
std::FILE *fdopen(int fd, const char *mode)
{
    resolveAll();
    OpenDescriptor *descriptor = trackedDescriptor(fd);
    if (descriptor == nullptr) {
        return opened(realFdopen(fd, mode));
    }
    if (countCall("fdopen", descriptor->name)) {
        errno = ENOMEM;
        return nullptr;
    }
    std::FILE *stream = opened(realFdopen(fd, mode));
    for (OpenFile &file : openFiles) {
        if (stream != nullptr && file.stream == nullptr) {
            file.stream = stream;
            std::snprintf(file.name, NAME_BYTES, "%s", descriptor->name);
            file.opening = descriptor->opening;
            descriptor->held = false;
            break;
        }
    }
    return stream;
}

// A standard stream put on the null device.
std::FILE *freopen(const char *name, const char *mode, std::FILE *stream)
{
    resolveAll();
    if (countCall("freopen", name)) {
        errno = EACCES;
        return nullptr;
    }
    return realFreopen(name, mode, stream);
}

std::FILE *popen(const char *command, const char *mode)
{
    resolveAll();
    return opened(realPopen(command, mode));
}

std::FILE *tmpfile()
{
    resolveAll();
    return opened(realTmpfile());
}

std::FILE *fmemopen(void *buffer, std::size_t size, const char *mode)
{
    resolveAll();
    return opened(realFmemopen(buffer, size, mode));
}

std::FILE *open_memstream(char **buffer, std::size_t *size)
{
    resolveAll();
    return opened(realOpenMemstream(buffer, size));
}

int fseek(std::FILE *stream, long offset, int whence)
{
    const OpenFile *file = trackedFile(stream);
    if (file != nullptr && countCall("fseek", file->name)) {
        errno = EIO;
        return -1;
    }
    return realFseek(stream, offset, whence);
}

// A read that fails part way: what came before the fault is delivered.
std::size_t fread(void *buffer, std::size_t size, std::size_t count, std::FILE *stream)
{
    const OpenFile *file = trackedFile(stream);
    if (file != nullptr && countCall("fread", file->name)) {
        errno = EIO;
        return realFread(buffer, size, count / 2, stream);
    }
    return realFread(buffer, size, count, stream);
}

// The same for the fortified fread, which also knows the buffer's size.
std::size_t __fread_chk(void *buffer, std::size_t bufferBytes, std::size_t size, std::size_t count,
                        std::FILE *stream)
{
    const OpenFile *file = trackedFile(stream);
    if (file != nullptr && countCall("fread", file->name)) {
        errno = EIO;
        return realFreadChecked(buffer, bufferBytes, size, count / 2, stream);
    }
    return realFreadChecked(buffer, bufferBytes, size, count, stream);
}

// A torn write: the first half reaches the file, the rest never does.
std::size_t fwrite(const void *buffer, std::size_t size, std::size_t count, std::FILE *stream)
{
    const OpenFile *file = trackedFile(stream);
    if (file != nullptr && countCall("fwrite", file->name)) {
        errno = ENOSPC;
        return realFwrite(buffer, size, count / 2, stream);
    }
    return realFwrite(buffer, size, count, stream);
}

int fflush(std::FILE *stream)
{
    const OpenFile *file = trackedFile(stream);
    if (file != nullptr && countCall("fflush", file->name)) {
        errno = ENOSPC;
        return EOF;
    }
    return realFflush(stream);
}

// A failed close still releases the stream, as the C library's does.
int fclose(std::FILE *stream)
{
    OpenFile *file = trackedFile(stream);
    if (file == nullptr) {
        const OpenFile *closed = closedFile(stream);
        if (closed == nullptr) {
            return realFclose(stream);
        }
        if (closedTwiceCount < MAX_FILES) {
            closedTwice[closedTwiceCount] = *closed;
        }
        ++closedTwiceCount;
        errno = EBADF;
        return EOF;
    }
    const bool fails = countCall("fclose", file->name);
    closedFiles[closedCount % MAX_FILES] = *file;
    ++closedCount;
    file->stream = nullptr;
    const int result = realFclose(stream);
    if (fails) {
        errno = EIO;
        return EOF;
    }
    return result;
}

void *calloc(std::size_t count, std::size_t size)
{
    if (realCalloc == nullptr && !resolving) {
        resolveAll();
    }
    if (realCalloc == nullptr) {
        // Only dlsym asks before the real one is known; it gets a corner of
        // the arena, which is never given back.
        const std::size_t bytes = (count * size + 15) / 16 * 16;
        if (bootstrapUsed + bytes > sizeof bootstrapArena) {
            return nullptr;
        }
        void *area = bootstrapArena + bootstrapUsed;
        bootstrapUsed += bytes;
        return area;
    }
    if (countCall("calloc", "")) {
        errno = ENOMEM;
        return nullptr;
    }
    void *area = realCalloc(count, size);
    std::size_t slot = 0;
    while (area != nullptr && slot < MAX_AREAS && liveAreas[slot] != nullptr) {
        ++slot;
    }
    if (area != nullptr) {
        if (slot < MAX_AREAS) {
            liveAreas[slot] = area;
        } else {
            ++lostAreas;
        }
    }
    return area;
}

void free(void *area)
{
    if (area == nullptr) {
        return;
    }
    if (static_cast<char *>(area) >= bootstrapArena &&
        static_cast<char *>(area) < bootstrapArena + sizeof bootstrapArena) {
        return;
    }
    if (realFree == nullptr && !resolving) {
        resolveAll();
    }
    if (realFree == nullptr) {
        return;  // freed while the real free was being found: kept for good
    }
    for (void *&live : liveAreas) {
        if (live == area) {
            live = nullptr;
        }
    }
    realFree(area);
}
}
