// The page's tool opens its files in the page's folder. The C library the
// page's WebAssembly is built with (emscripten's, for WASI) leaves opening
// a file to whoever runs it: its own opens only the standard streams. Every
// fopen comes here, and the page answers it (web/tool-run.js).

#include <cstring>

extern "C" {

/// Opens `path` (`length` bytes) in the page's folder with the open flags:
/// gives the new descriptor, or a negated error number.
__attribute__((import_module("page"), import_name("open"))) long
pageOpen(const char *path, unsigned long length, long flags);

long __syscall_open(const char *path, long flags, ...)
{
    return pageOpen(path, std::strlen(path), flags);
}
}
