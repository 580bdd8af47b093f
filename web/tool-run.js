"use strict";
// A run of the tool: its WebAssembly, a WASI command, instantiated afresh,
// its standard input and output the console's, its one folder the page's.
// It is built for WASI preview 1 with the C library of WASI, and these are
// the calls it makes, answered as WASI preview 1 defines them: the folder
// is opened for it as ".", and a name resolves in that folder as on Linux,
// one part at a time. Nothing lies outside the folder, so a name that
// leads out of it names nothing.
//
// A read of standard input waits for the person's line: the tool is
// unwound out of the read and wound back into it once the line is there
// (binaryen's asyncify, built into the WebAssembly).

/* exported toolRun */
const toolRun = (() => {
  // WASI's error numbers.
  const ESUCCESS = 0;
  const EBADF = 8;
  const EINVAL = 28;
  const EISDIR = 31;
  const ENOENT = 44;
  const ENOTDIR = 54;
  const ESPIPE = 70;
  const ENOTCAPABLE = 76;
  // What an open descriptor is.
  const CHARACTER_DEVICE = 2;
  const DIRECTORY = 3;
  const REGULAR_FILE = 4;
  const PREOPENED_DIRECTORY = 0;
  // The rights a descriptor may have, and the open flags the host reads.
  const FD_READ = 1n << 1n;
  const FD_SEEK = 1n << 2n;
  const FD_FDSTAT_SET_FLAGS = 1n << 3n;
  const FD_TELL = 1n << 5n;
  const FD_WRITE = 1n << 6n;
  const PATH_OPEN = 1n << 13n;
  const FILE_RIGHTS = FD_READ | FD_SEEK | FD_FDSTAT_SET_FLAGS | FD_TELL | FD_WRITE;
  // The page's files come from the person: no file is made or emptied, so
  // the folder has no right to do either.
  const FOLDER_RIGHTS = PATH_OPEN;
  const O_CREAT = 1;
  const O_DIRECTORY = 2;
  const O_TRUNC = 8;
  const FDFLAG_APPEND = 1;
  const FOLDER_FD = 3;
  const FOLDER_NAME = new TextEncoder().encode(".");
  const ASYNCIFY_UNWINDING = 1;
  // Room for the tool's call stack while it waits for a line.
  const WAIT_ROOM = 16 * 1024;
  // A file that grows takes room for more; a big one a little more only.
  const growth = (length) => (length < 1024 * 1024 ? 2 : 1.125);
  const exited = {}; // thrown by proc_exit out of the WebAssembly

  // The folder's entry that `path` names, as { entry, name } with `name`
  // its name in the folder, or as { error }. `entry` is null for the folder
  // itself, `{ folder: true }` for a folder in it (which the host shows
  // empty), else a file.
  function lookUp(path, files) {
    if (path === "") {
      return { error: ENOENT };
    }
    const parts = path.split("/");
    let name = null;
    let entry = null;
    for (const [i, part] of parts.entries()) {
      const isFile = entry !== null && !entry.folder;
      if (isFile) {
        return { error: ENOTDIR }; // a file has no parts, not even "." or ""
      }
      if (part === "" && i === 0) {
        return { error: ENOTCAPABLE }; // WASI names are relative to the folder
      }
      if (part === ".." && name === null) {
        return { error: ENOENT };
      }
      if (part === "..") {
        [name, entry] = [null, null];
      } else if (part !== "" && part !== ".") {
        if (name !== null) {
          return { error: ENOENT };
        }
        [name, entry] = [part, files.named(part)];
        if (entry === null) {
          return { error: ENOENT };
        }
      }
    }
    return { entry, name: name ?? "." };
  }

  /// Runs the tool to its end: `output(bytes)` is given each write of
  /// standard output, `input(room, give)` asked for at most `room` bytes of
  /// standard input, which it gives by `give(bytes)` at once or later;
  /// `files.named(name)` is the entry of that name in the folder, a file as
  /// `{ bytes, size }` (its bytes the first `size` of `bytes`) or a folder
  /// as `{ folder: true }`, or null, and `files.written(name)` is told
  /// before each write to a file. `wrap(calls, memory)`, if given, gives
  /// the calls the tool makes in place of `calls`, as a test's host does
  /// to make some fail. Gives the tool's exit status.
  function start(wasm, { output, input, files, wrap }) {
    return new Promise((finished, failed) => {
      const open = new Map(); // descriptor: { name, entry, rights, position, append }
      let nextFd = FOLDER_FD + 1;
      let exports = null;
      let waitData = 0;
      let windingBack = false;
      let status = 0;

      const bytes = () => new Uint8Array(exports.memory.buffer);
      const view = () => new DataView(exports.memory.buffer);
      const buffers = (iov, count) =>
        Array.from({ length: count }, (_, i) => ({
          at: view().getUint32(iov + i * 8, true),
          length: view().getUint32(iov + i * 8 + 4, true),
        }));
      const isFolder = (fd) => fd === FOLDER_FD || (open.has(fd) && open.get(fd).entry.folder);
      const decoder = new TextDecoder("utf-8", { fatal: true });

      function pathOpen(
        fd,
        dirFlags,
        pathAt,
        pathLength,
        oflags,
        rights,
        inherited,
        fdFlags,
        fdAt,
      ) {
        if (fd !== FOLDER_FD) {
          return fd <= 2 || open.has(fd) ? ENOTDIR : EBADF;
        }
        if (oflags & (O_CREAT | O_TRUNC)) {
          return ENOTCAPABLE;
        }
        let path;
        try {
          path = decoder.decode(bytes().subarray(pathAt, pathAt + pathLength));
        } catch {
          return ENOENT; // every name in the folder is text
        }
        const found = lookUp(path, files);
        const entry = found.entry === null ? { folder: true } : found.entry;
        const granted = rights & FILE_RIGHTS;
        if (found.error !== undefined) {
          return found.error;
        }
        if (entry.folder && granted & FD_WRITE) {
          return EISDIR;
        }
        if (!entry.folder && oflags & O_DIRECTORY) {
          return ENOTDIR;
        }
        const append = (fdFlags & FDFLAG_APPEND) !== 0;
        open.set(nextFd, { name: found.name, entry, rights: granted, position: 0, append });
        view().setUint32(fdAt, nextFd++, true);
        return ESUCCESS;
      }

      function writeTo(entry, from, length) {
        const file = entry.entry;
        const end = entry.position + length;
        if (end > file.bytes.length) {
          const grown = new Uint8Array(
            Math.max(end, Math.ceil(file.bytes.length * growth(file.bytes.length))),
          );
          grown.set(file.bytes.subarray(0, file.size));
          file.bytes = grown;
        }
        file.bytes.set(bytes().subarray(from, from + length), entry.position);
        entry.position = end;
        file.size = Math.max(file.size, end);
      }

      function fdWrite(fd, iov, count, writtenAt) {
        const parts = buffers(iov, count);
        let total = 0;
        if (fd === 1 || fd === 2) {
          // One piece of text however many buffers the C library wrote from.
          const text = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
          for (const part of parts) {
            text.set(bytes().subarray(part.at, part.at + part.length), total);
            total += part.length;
          }
          if (fd === 1) {
            output(text);
          } else {
            console.warn(new TextDecoder().decode(text));
          }
        } else {
          const entry = open.get(fd);
          if (!entry || !(entry.rights & FD_WRITE)) {
            return EBADF;
          }
          // Told first, so that a write that fails half way is looked at too.
          files.written(entry.name);
          for (const part of parts) {
            if (entry.append) {
              entry.position = entry.entry.size;
            }
            writeTo(entry, part.at, part.length);
            total += part.length;
          }
        }
        view().setUint32(writtenAt, total, true);
        return ESUCCESS;
      }

      function readFile(entry, parts, readAt) {
        const file = entry.entry;
        let total = 0;
        for (const part of parts) {
          const length = Math.max(0, Math.min(part.length, file.size - entry.position));
          bytes().set(file.bytes.subarray(entry.position, entry.position + length), part.at);
          entry.position += length;
          total += length;
          if (length < part.length) {
            break; // the file's end
          }
        }
        view().setUint32(readAt, total, true);
        return ESUCCESS;
      }

      // The C library reads into its caller's buffer and its own in one
      // call: the input fills every buffer in turn, not just the first.
      function readInput(parts, readAt) {
        if (windingBack) {
          windingBack = false;
          exports.asyncify_stop_rewind();
          return ESUCCESS;
        }
        let waiting = false;
        let given = false;
        const room = parts.reduce((sum, part) => sum + part.length, 0);
        input(room, (line) => {
          let total = 0;
          for (const part of parts) {
            const length = Math.min(part.length, line.length - total);
            bytes().set(line.subarray(total, total + length), part.at);
            total += length;
          }
          view().setUint32(readAt, total, true);
          given = true;
          if (waiting) {
            windingBack = true;
            exports.asyncify_start_rewind(waitData);
            run();
          }
        });
        if (!given) {
          waiting = true;
          view().setUint32(waitData, waitData + 8, true);
          view().setUint32(waitData + 4, waitData + 8 + WAIT_ROOM, true);
          exports.asyncify_start_unwind(waitData);
        }
        return ESUCCESS;
      }

      function fdRead(fd, iov, count, readAt) {
        const parts = buffers(iov, count);
        if (fd === 0) {
          return readInput(parts, readAt);
        }
        if (isFolder(fd)) {
          return EISDIR;
        }
        const entry = open.get(fd);
        return entry && entry.rights & FD_READ ? readFile(entry, parts, readAt) : EBADF;
      }

      function fdSeek(fd, offset, whence, positionAt) {
        const entry = open.get(fd);
        if (!entry) {
          return fd <= FOLDER_FD ? ESPIPE : EBADF;
        }
        const from = [0, entry.position, entry.entry.folder ? 0 : entry.entry.size][whence];
        const position = from === undefined ? -1 : from + Number(offset);
        if (!(position >= 0)) {
          return EINVAL;
        }
        entry.position = position;
        view().setBigUint64(positionAt, BigInt(position), true);
        return ESUCCESS;
      }

      function fdClose(fd) {
        if (fd <= FOLDER_FD) {
          return ESUCCESS; // the standard streams and the folder stay
        }
        return open.delete(fd) ? ESUCCESS : EBADF;
      }

      // What a descriptor is and may do: the standard streams are the
      // console's, a character device that cannot seek.
      function fdFdstatGet(fd, statAt) {
        const streamRights = [FD_READ, FD_WRITE, FD_WRITE][fd];
        let kind = streamRights === undefined ? null : [CHARACTER_DEVICE, streamRights, 0n];
        if (isFolder(fd)) {
          kind = [DIRECTORY, fd === FOLDER_FD ? FOLDER_RIGHTS : 0n, FILE_RIGHTS | FOLDER_RIGHTS];
        } else if (open.has(fd)) {
          kind = [REGULAR_FILE, open.get(fd).rights, 0n];
        }
        if (kind === null) {
          return EBADF;
        }
        const flags = open.has(fd) && open.get(fd).append ? FDFLAG_APPEND : 0;
        view().setUint8(statAt, kind[0]);
        view().setUint16(statAt + 2, flags, true);
        view().setBigUint64(statAt + 8, kind[1], true);
        view().setBigUint64(statAt + 16, kind[2], true);
        return ESUCCESS;
      }

      function fdFdstatSetFlags(fd, flags) {
        if (!open.has(fd)) {
          return fd <= FOLDER_FD ? ESUCCESS : EBADF;
        }
        open.get(fd).append = (flags & FDFLAG_APPEND) !== 0;
        return ESUCCESS;
      }

      // The one folder opened for the tool, and its name.
      function fdPrestatGet(fd, prestatAt) {
        if (fd !== FOLDER_FD) {
          return EBADF;
        }
        view().setUint8(prestatAt, PREOPENED_DIRECTORY);
        view().setUint32(prestatAt + 4, FOLDER_NAME.length, true);
        return ESUCCESS;
      }

      function fdPrestatDirName(fd, nameAt, length) {
        if (fd !== FOLDER_FD) {
          return EBADF;
        }
        if (length < FOLDER_NAME.length) {
          return EINVAL;
        }
        bytes().set(FOLDER_NAME, nameAt);
        return ESUCCESS;
      }

      // Runs the tool until it waits for a line or ends.
      function run() {
        try {
          exports._start();
        } catch (error) {
          if (error === exited) {
            finished(status);
          } else {
            failed(error);
          }
          return;
        }
        if (exports.asyncify_get_state() === ASYNCIFY_UNWINDING) {
          exports.asyncify_stop_unwind();
        } else {
          finished(0);
        }
      }

      const calls = {
        path_open: pathOpen,
        fd_read: fdRead,
        fd_write: fdWrite,
        fd_seek: fdSeek,
        fd_close: fdClose,
        fd_fdstat_get: fdFdstatGet,
        fd_fdstat_set_flags: fdFdstatSetFlags,
        fd_prestat_get: fdPrestatGet,
        fd_prestat_dir_name: fdPrestatDirName,
        proc_exit(code) {
          status = code;
          throw exited;
        },
      };
      const memory = () => exports.memory;
      const instance = new WebAssembly.Instance(wasm, {
        wasi_snapshot_preview1: wrap ? wrap(calls, memory) : calls,
      });
      exports = instance.exports;
      waitData = exports.malloc(8 + WAIT_ROOM);
      run();
    });
  }

  return { start };
})();
