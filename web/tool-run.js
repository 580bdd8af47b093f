"use strict";
// A run of the tool: its WebAssembly instantiated afresh, its standard
// input and output the console's, its files the folder's. The WebAssembly
// is built for WASI, as a C library of its own would run it; these are the
// calls it makes, and the page's one addition, the opening of a file.
//
// A read of standard input waits for the person's line: the tool is
// unwound out of the read and wound back into it once the line is there
// (binaryen's asyncify, built into the WebAssembly).

/* exported toolRun */
const toolRun = (() => {
  // The C library's numbers of the errors the page gives, and of the open
  // flags it reads.
  const EACCES = 2;
  const EBADF = 8;
  const EINVAL = 28;
  const EISDIR = 31;
  const ENOENT = 44;
  const ESPIPE = 70;
  const O_ACCMODE = 3;
  const O_RDONLY = 0;
  const O_CREAT = 0o100;
  const O_TRUNC = 0o1000;
  const O_APPEND = 0o2000;
  const ASYNCIFY_UNWINDING = 1;
  // Room for the tool's call stack while it waits for a line.
  const WAIT_ROOM = 16 * 1024;
  // A file that grows takes room for more; a big one a little more only.
  const growth = (length) => (length < 1024 * 1024 ? 2 : 1.125);

  // The tool's folder is its working folder, /folder: a name resolves to
  // the root, that folder or a file in it.
  function resolve(path) {
    const parts = [];
    for (const part of (path.startsWith("/") ? path : "/folder/" + path).split("/")) {
      if (part === "..") {
        parts.pop();
      } else if (part !== "" && part !== ".") {
        parts.push(part);
      }
    }
    return parts;
  }

  /// Runs the tool to its end: `output(bytes)` is given each write of
  /// standard output, `input(room, give)` asked for at most `room` bytes of
  /// standard input, which it gives by `give(bytes)` at once or later;
  /// `files.named(name)` is the file of that name in the folder, as
  /// `{ bytes, size }` (its bytes the first `size` of `bytes`), or null, and
  /// `files.written(name)` is told before each write to one. Gives the
  /// tool's exit status.
  function start(wasm, { output, input, files }) {
    return new Promise((finished, failed) => {
      const exited = {}; // thrown by proc_exit out of the WebAssembly
      const open = new Map(); // descriptor: { name, file, position, writable } or { folder: true }
      let nextFd = 3;
      let exports = null;
      let waitData = 0;
      let windingBack = false;
      let status = 0;

      const bytes = () => new Uint8Array(exports.memory.buffer);
      const words = () => new Uint32Array(exports.memory.buffer);
      const lengthOf = (parts) => parts.reduce((sum, part) => sum + part.length, 0);
      const buffers = (iov, count) =>
        Array.from({ length: count }, (_, i) => ({
          at: words()[(iov >> 2) + i * 2],
          length: words()[(iov >> 2) + i * 2 + 1],
        }));

      function openFile(pathAt, pathLength, flags) {
        const path = new TextDecoder().decode(bytes().slice(pathAt, pathAt + pathLength));
        const parts = resolve(path);
        const writable = (flags & O_ACCMODE) !== O_RDONLY;
        if (path === "") {
          return -ENOENT;
        }
        // The tool opens its files as they are ("rb", "r+b"): making one,
        // emptying one or adding to its end is not done here.
        if (flags & (O_CREAT | O_TRUNC | O_APPEND)) {
          return -EACCES;
        }
        // The root and the folder open as folders do: to be read, which
        // then fails.
        if (parts.length < 2) {
          if (writable) {
            return -EISDIR;
          }
          open.set(nextFd, { folder: true });
          return nextFd++;
        }
        const file = parts.length === 2 && parts[0] === "folder" ? files.named(parts[1]) : null;
        if (file === null) {
          return -ENOENT;
        }
        open.set(nextFd, { name: parts[1], file, position: 0, writable });
        return nextFd++;
      }

      function writeTo(entry, from, length) {
        const file = entry.file;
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
          const joined = new Uint8Array(lengthOf(parts));
          for (const part of parts) {
            joined.set(bytes().subarray(part.at, part.at + part.length), total);
            total += part.length;
          }
          if (fd === 1) {
            output(joined);
          } else {
            console.warn(new TextDecoder().decode(joined));
          }
        } else {
          const entry = open.get(fd);
          if (!entry || entry.folder || !entry.writable) {
            return EBADF;
          }
          // Told first, so that a write that fails half way is looked at too.
          files.written(entry.name);
          for (const part of parts) {
            writeTo(entry, part.at, part.length);
            total += part.length;
          }
        }
        words()[writtenAt >> 2] = total;
        return 0;
      }

      function readFile(entry, parts, readAt) {
        const file = entry.file;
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
        words()[readAt >> 2] = total;
        return 0;
      }

      // The C library reads into its caller's buffer and its own in one
      // call: the input fills every buffer in turn, not just the first.
      function readInput(parts, readAt) {
        if (windingBack) {
          windingBack = false;
          exports.asyncify_stop_rewind();
          return 0;
        }
        let waiting = false;
        let given = false;
        input(lengthOf(parts), (line) => {
          let total = 0;
          for (const part of parts) {
            const length = Math.min(part.length, line.length - total);
            bytes().set(line.subarray(total, total + length), part.at);
            total += length;
          }
          words()[readAt >> 2] = total;
          given = true;
          if (waiting) {
            windingBack = true;
            exports.asyncify_start_rewind(waitData);
            run();
          }
        });
        if (!given) {
          waiting = true;
          words()[waitData >> 2] = waitData + 8;
          words()[(waitData >> 2) + 1] = waitData + 8 + WAIT_ROOM;
          exports.asyncify_start_unwind(waitData);
        }
        return 0;
      }

      function fdRead(fd, iov, count, readAt) {
        const parts = buffers(iov, count);
        if (fd === 0) {
          return readInput(parts, readAt);
        }
        const entry = open.get(fd);
        if (!entry) {
          return EBADF;
        }
        return entry.folder ? EISDIR : readFile(entry, parts, readAt);
      }

      function fdSeek(fd, offset, whence, positionAt) {
        const entry = open.get(fd);
        if (!entry) {
          return fd <= 2 ? ESPIPE : EBADF;
        }
        const from = [0, entry.position, entry.folder ? 0 : entry.file.size][whence];
        const position = from === undefined ? -1 : from + Number(offset);
        if (!(position >= 0)) {
          return EINVAL;
        }
        entry.position = position;
        new DataView(exports.memory.buffer).setBigUint64(positionAt, BigInt(position), true);
        return 0;
      }

      function fdClose(fd) {
        if (fd <= 2) {
          return 0;
        }
        return open.delete(fd) ? 0 : EBADF;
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

      const instance = new WebAssembly.Instance(wasm, {
        wasi_snapshot_preview1: {
          fd_write: fdWrite,
          fd_read: fdRead,
          fd_seek: fdSeek,
          fd_close: fdClose,
          proc_exit(code) {
            status = code;
            throw exited;
          },
        },
        page: { open: openFile },
      });
      exports = instance.exports;
      waitData = exports.malloc(8 + WAIT_ROOM);
      run();
    });
  }

  return { start };
})();
