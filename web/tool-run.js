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
//
// The host trusts nothing the module passes: every place and length in its
// memory is checked against that memory before the host reads or writes
// there, and a call that fails changes nothing.

// WASI's error numbers.
const ESUCCESS = 0;
const EBADF = 8;
const EFAULT = 21;
const EFBIG = 22;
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
const FDFLAG_APPEND = 1; // refused: the tool writes where it seeks
const FOLDER_FD = 3;
const FOLDER_NAME = new TextEncoder().encode(".");
const ASYNCIFY_UNWINDING = 1;
// Room for the tool's call stack while it waits for a line.
const WAIT_ROOM = 16 * 1024;
// The largest a file may grow, and the furthest a descriptor may seek:
// the largest file the page takes in (folder.js), which every engine
// saves whole, well inside the 2^53 bytes a position counts exactly.
const FILE_SIZE_LIMIT = 256 * 1024 * 1024;
// A file that grows takes room for more; a big one a little more only.
const growth = (length) => (length < 1024 * 1024 ? 2 : 1.125);
const exited = {}; // thrown by proc_exit out of the WebAssembly

// The folder's entry that `path` names, as { entry, name } with `name`
// its name in the folder, or as { error }. `entry` is null for the folder
// itself, `{ folder: true }` for a folder in it (which the host shows
// empty), else a file.
export function lookUp(path, files) {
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

// A run's state: the streams and folder it was given, how it ends, the
// module's exports, the open descriptors, and where the host keeps the
// tool's stack while it waits. Each call below is a plain function of it.
function newRun(given, finished, failed) {
  return {
    ...given, // output, input, files
    finished,
    failed,
    exports: null,
    open: new Map(), // descriptor: { name, entry, rights, position }
    nextFd: FOLDER_FD + 1,
    waitData: 0,
    windingBack: false,
    status: 0,
  };
}

const memoryBytes = (run) => new Uint8Array(run.exports.memory.buffer);
const memoryView = (run) => new DataView(run.exports.memory.buffer);
// Whether `length` bytes from `at` lie in the module's memory (both below
// 2^32, so their sum is exact).
const inMemory = (run, at, length) => at + length <= run.exports.memory.buffer.byteLength;
const decoder = new TextDecoder("utf-8", { fatal: true });

// The buffers of an iovec array, or null where the array or a buffer does
// not lie in memory.
function buffers(run, iov, count) {
  if (!inMemory(run, iov, count * 8)) {
    return null;
  }
  const view = memoryView(run);
  const parts = Array.from({ length: count }, (_, i) => ({
    at: view.getUint32(iov + i * 8, true),
    length: view.getUint32(iov + i * 8 + 4, true),
  }));
  return parts.every((part) => inMemory(run, part.at, part.length)) ? parts : null;
}

const isFolder = (run, fd) =>
  fd === FOLDER_FD || (run.open.has(fd) && run.open.get(fd).entry.folder);

function pathOpen(run, fd, dirFlags, pathAt, pathLength, oflags, rights, inherited, fdFlags, fdAt) {
  if (fd !== FOLDER_FD) {
    return fd <= 2 || run.open.has(fd) ? ENOTDIR : EBADF;
  }
  if (!inMemory(run, pathAt, pathLength) || !inMemory(run, fdAt, 4)) {
    return EFAULT;
  }
  if (oflags & (O_CREAT | O_TRUNC) || fdFlags & FDFLAG_APPEND) {
    return ENOTCAPABLE;
  }
  let path;
  try {
    path = decoder.decode(memoryBytes(run).subarray(pathAt, pathAt + pathLength));
  } catch {
    return ENOENT; // every name in the folder is text
  }
  const found = lookUp(path, run.files);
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
  run.open.set(run.nextFd, { name: found.name, entry, rights: granted, position: 0 });
  memoryView(run).setUint32(fdAt, run.nextFd++, true);
  return ESUCCESS;
}

function writeTo(run, entry, from, length) {
  const file = entry.entry;
  const end = entry.position + length;
  if (end > file.bytes.length) {
    const grown = new Uint8Array(
      Math.max(end, Math.ceil(file.bytes.length * growth(file.bytes.length))),
    );
    grown.set(file.bytes.subarray(0, file.size));
    file.bytes = grown;
  }
  file.bytes.set(memoryBytes(run).subarray(from, from + length), entry.position);
  entry.position = end;
  file.size = Math.max(file.size, end);
}

function fdWrite(run, fd, iov, count, writtenAt) {
  const entry = run.open.get(fd);
  const isStream = fd === 1 || fd === 2;
  if (!isStream && (!entry || !(entry.rights & FD_WRITE))) {
    return EBADF;
  }
  const parts = buffers(run, iov, count);
  if (parts === null || !inMemory(run, writtenAt, 4)) {
    return EFAULT;
  }
  const length = parts.reduce((sum, part) => sum + part.length, 0);
  if (!isStream && entry.position + length > FILE_SIZE_LIMIT) {
    return EFBIG;
  }
  let total = 0;
  if (isStream) {
    // One piece of text however many buffers the C library wrote from.
    const text = new Uint8Array(length);
    for (const part of parts) {
      text.set(memoryBytes(run).subarray(part.at, part.at + part.length), total);
      total += part.length;
    }
    if (fd === 1) {
      run.output(text);
    } else {
      console.warn(new TextDecoder().decode(text));
    }
  } else {
    // Told before the bytes change, as a write that fails half way (a
    // test's host makes some) is looked at too.
    run.files.written(entry.name);
    for (const part of parts) {
      writeTo(run, entry, part.at, part.length);
      total += part.length;
    }
  }
  memoryView(run).setUint32(writtenAt, total, true);
  return ESUCCESS;
}

function readFile(run, entry, parts, readAt) {
  const file = entry.entry;
  let total = 0;
  for (const part of parts) {
    const length = Math.max(0, Math.min(part.length, file.size - entry.position));
    memoryBytes(run).set(file.bytes.subarray(entry.position, entry.position + length), part.at);
    entry.position += length;
    total += length;
    if (length < part.length) {
      break; // the file's end
    }
  }
  memoryView(run).setUint32(readAt, total, true);
  return ESUCCESS;
}

// Puts `line` into the buffers of a read of standard input: the C library
// reads into its caller's buffer and its own in one call, so the input
// fills every buffer in turn, not just the first.
function fill(run, parts, readAt, line) {
  let total = 0;
  for (const part of parts) {
    const length = Math.min(part.length, line.length - total);
    memoryBytes(run).set(line.subarray(total, total + length), part.at);
    total += length;
  }
  memoryView(run).setUint32(readAt, total, true);
}

function readInput(run, parts, readAt) {
  if (run.windingBack) {
    run.windingBack = false;
    run.exports.asyncify_stop_rewind();
    return ESUCCESS;
  }
  let waiting = false;
  let given = false;
  const room = parts.reduce((sum, part) => sum + part.length, 0);
  run.input(room, (line) => {
    if (!waiting) {
      fill(run, parts, readAt, line); // what it throws ends the run from inside the read
      given = true;
      return;
    }
    // Given later, outside the run: what it throws ends the run here.
    try {
      fill(run, parts, readAt, line);
      run.windingBack = true;
      run.exports.asyncify_start_rewind(run.waitData);
    } catch (error) {
      run.failed(error);
      return;
    }
    runOn(run);
  });
  if (!given) {
    waiting = true;
    const view = memoryView(run);
    view.setUint32(run.waitData, run.waitData + 8, true);
    view.setUint32(run.waitData + 4, run.waitData + 8 + WAIT_ROOM, true);
    run.exports.asyncify_start_unwind(run.waitData);
  }
  return ESUCCESS;
}

function fdRead(run, fd, iov, count, readAt) {
  const entry = run.open.get(fd);
  if (fd !== 0 && isFolder(run, fd)) {
    return EISDIR;
  }
  if (fd !== 0 && !(entry && entry.rights & FD_READ)) {
    return EBADF;
  }
  const parts = buffers(run, iov, count);
  if (parts === null || !inMemory(run, readAt, 4)) {
    return EFAULT;
  }
  return fd === 0 ? readInput(run, parts, readAt) : readFile(run, entry, parts, readAt);
}

function fdSeek(run, fd, offset, whence, positionAt) {
  const entry = run.open.get(fd);
  if (!entry) {
    return fd <= FOLDER_FD ? ESPIPE : EBADF;
  }
  if (!inMemory(run, positionAt, 8)) {
    return EFAULT;
  }
  const from = [0, entry.position, entry.entry.folder ? 0 : entry.entry.size][whence];
  // Counted as the module's 64 bits, so that no offset rounds.
  const position = from === undefined ? -1n : BigInt(from) + offset;
  if (position < 0n || position > BigInt(FILE_SIZE_LIMIT)) {
    return EINVAL;
  }
  entry.position = Number(position);
  memoryView(run).setBigUint64(positionAt, position, true);
  return ESUCCESS;
}

function fdClose(run, fd) {
  if (fd <= FOLDER_FD) {
    return ESUCCESS; // the standard streams and the folder stay
  }
  return run.open.delete(fd) ? ESUCCESS : EBADF;
}

// What a descriptor is and may do: the standard streams are the console's,
// a character device that cannot seek.
function fdFdstatGet(run, fd, statAt) {
  const streamRights = [FD_READ, FD_WRITE, FD_WRITE][fd];
  let kind = streamRights === undefined ? null : [CHARACTER_DEVICE, streamRights, 0n];
  if (isFolder(run, fd)) {
    kind = [DIRECTORY, fd === FOLDER_FD ? FOLDER_RIGHTS : 0n, FILE_RIGHTS | FOLDER_RIGHTS];
  } else if (run.open.has(fd)) {
    kind = [REGULAR_FILE, run.open.get(fd).rights, 0n];
  }
  if (kind === null) {
    return EBADF;
  }
  if (!inMemory(run, statAt, 24)) {
    return EFAULT;
  }
  const view = memoryView(run);
  view.setUint8(statAt, kind[0]);
  view.setUint16(statAt + 2, 0, true); // no descriptor appends
  view.setBigUint64(statAt + 8, kind[1], true);
  view.setBigUint64(statAt + 16, kind[2], true);
  return ESUCCESS;
}

function fdFdstatSetFlags(run, fd, flags) {
  if (!run.open.has(fd) && fd > FOLDER_FD) {
    return EBADF;
  }
  return flags & FDFLAG_APPEND ? ENOTCAPABLE : ESUCCESS;
}

// The one folder opened for the tool, and its name.
function fdPrestatGet(run, fd, prestatAt) {
  if (fd !== FOLDER_FD) {
    return EBADF;
  }
  if (!inMemory(run, prestatAt, 8)) {
    return EFAULT;
  }
  memoryView(run).setUint8(prestatAt, PREOPENED_DIRECTORY);
  memoryView(run).setUint32(prestatAt + 4, FOLDER_NAME.length, true);
  return ESUCCESS;
}

function fdPrestatDirName(run, fd, nameAt, length) {
  if (fd !== FOLDER_FD) {
    return EBADF;
  }
  if (!inMemory(run, nameAt, length)) {
    return EFAULT;
  }
  if (length < FOLDER_NAME.length) {
    return EINVAL;
  }
  memoryBytes(run).set(FOLDER_NAME, nameAt);
  return ESUCCESS;
}

function procExit(run, code) {
  run.status = code;
  throw exited;
}

// Runs the tool until it waits for a line or ends. Anything else thrown (a
// trap, or a fault of the host's own) ends the run with it.
function runOn(run) {
  try {
    run.exports._start();
    if (run.exports.asyncify_get_state() === ASYNCIFY_UNWINDING) {
      run.exports.asyncify_stop_unwind();
    } else {
      run.finished(0);
    }
  } catch (error) {
    if (error === exited) {
      run.finished(run.status);
    } else {
      run.failed(error);
    }
  }
}

const CALLS = {
  path_open: pathOpen,
  fd_read: fdRead,
  fd_write: fdWrite,
  fd_seek: fdSeek,
  fd_close: fdClose,
  fd_fdstat_get: fdFdstatGet,
  fd_fdstat_set_flags: fdFdstatSetFlags,
  fd_prestat_get: fdPrestatGet,
  fd_prestat_dir_name: fdPrestatDirName,
  proc_exit: procExit,
};

// The calls of `run` as the module makes them. WASI's numbers of 32 bits
// are all unsigned (descriptors, places, lengths, counts, flags), which
// JavaScript is given signed.
function callsOf(run) {
  const calls = {};
  for (const [name, call] of Object.entries(CALLS)) {
    calls[name] = (...args) =>
      call(run, ...args.map((arg) => (typeof arg === "number" ? arg >>> 0 : arg)));
  }
  return calls;
}

/// Runs the tool to its end, `given` { output, input, files, wrap }:
/// `output(bytes)` is given each write of
/// standard output, `input(room, give)` asked for at most `room` bytes of
/// standard input, which it gives by `give(bytes)` at once or later;
/// `files.named(name)` is the entry of that name in the folder, a file as
/// `{ bytes, size }` (its bytes the first `size` of `bytes`) or a folder as
/// `{ folder: true }`, or null, and `files.written(name)` is told before
/// each write to a file. `wrap(calls, memory)`, if given, gives the calls
/// the tool makes in place of `calls`, as a test's host does to make some
/// fail. Gives the tool's exit status.
export function start(wasm, given) {
  return new Promise((finished, failed) => {
    const run = newRun(given, finished, failed);
    const calls = callsOf(run);
    const memory = () => run.exports.memory;
    run.exports = new WebAssembly.Instance(wasm, {
      wasi_snapshot_preview1: given.wrap ? given.wrap(calls, memory) : calls,
    }).exports;
    run.waitData = run.exports.malloc(8 + WAIT_ROOM) >>> 0;
    if (run.waitData === 0 || !inMemory(run, run.waitData, 8 + WAIT_ROOM)) {
      throw new RangeError("the tool's WebAssembly gave no room to wait for a line");
    }
    runOn(run);
  });
}
