// The page's tool as a command, for the suite: the WebAssembly that
// index.html holds, run by web/tool-run.js (the page's own host) with the
// working folder as its folder, this process's standard input and output as
// its console and its exit status as this one's.
//
//   node tests/web/page-tool.mjs build-web/web/index.html
//
// The working folder's files and folders are read in first, and the files
// the tool wrote are written back at its end. A folder shows empty.
//
// MAP_DATA_TOOL_FAULT="fread 3" makes a call fail and MAP_DATA_TOOL_FAULT_REPORT
// names where to report, as the fault library does for the Linux tool (see
// tests/fault_library.cpp): the host's calls on the tool's files count as
// the C library's calls they serve (path_open as open, fd_read as fread,
// fd_write as fwrite, fd_seek from the file's start as fseek, fd_close as
// fclose).
//
// MAP_DATA_TOOL_WASI_HOST=node-wasi runs the same module under Node.js's own
// WASI host instead, with the working folder opened as ".", which shows that
// the module needs nothing of the page's host but WASI.

import { appendFileSync, readFileSync, readdirSync, statSync, writeFileSync, writeSync } from 'node:fs';
import * as toolRun from '../../web/tool-run.js';

const page = readFileSync(process.argv[2], 'utf8');
const wasm = new WebAssembly.Module(Buffer.from(page.match(/const base64 = "([A-Za-z0-9+/=]+)"/)[1], 'base64'));

// What the working folder holds, by name.
function readFolder() {
  const folder = new Map();
  for (const name of readdirSync('.')) {
    const bytes = statSync(name).isDirectory() ? null : new Uint8Array(readFileSync(name));
    folder.set(name, bytes === null ? { folder: true } : { bytes, size: bytes.length });
  }
  return folder;
}

// Standard input, handed out as the tool asks for it.
function inputStream() {
  const chunks = [];
  let ended = false;
  let waiting = null;
  const serve = () => {
    if (waiting !== null && (chunks.length > 0 || ended)) {
      const ask = waiting;
      waiting = null;
      ask();
    }
  };
  process.stdin.on('data', (chunk) => {
    chunks.push(chunk);
    serve();
  });
  process.stdin.on('end', () => {
    ended = true;
    serve();
  });
  return (room, give) => {
    // The rest is put back first: a line given late runs the tool on at
    // once, up to its next read.
    waiting = () => {
      const all = Buffer.concat(chunks.splice(0));
      if (all.length > room) chunks.push(all.subarray(room));
      give(new Uint8Array(all.subarray(0, room)));
    };
    serve();
  };
}

const EACCES = 2;
const EIO = 29;
const ENOSPC = 51;
const SEEK_SET = 0;

// Counts the calls on the tool's files, makes the one MAP_DATA_TOOL_FAULT
// names fail as the platform would, and reports as the fault library does.
function faultHost(setting, report) {
  const [faultCall, faultNumber] = (setting || '').split(' ');
  const counts = {};
  const names = new Map(); // descriptor: the name it was opened by
  const closed = new Map();
  const lines = [];
  let faultMade = '';
  const failsNow = (call, name) => {
    counts[call] = (counts[call] || 0) + 1;
    lines.push(`${call} ${counts[call]} ${name}`);
    const fails = call === faultCall && String(counts[call]) === faultNumber;
    if (fails) faultMade = `${call} ${counts[call]} ${name}`;
    return fails;
  };
  writeFileSync(report, 'fault library loaded\n');

  function wrap(calls, memory) {
    const view = () => new DataView(memory().buffer);
    const wrapped = { ...calls };
    wrapped.path_open = (...args) => {
      const [, , pathAt, pathLength, , , , , fdAt] = args;
      const name = Buffer.from(memory().buffer, pathAt, pathLength).toString();
      if (failsNow('open', name)) return EACCES;
      const result = calls.path_open(...args);
      if (result === 0) names.set(view().getUint32(fdAt, true), name);
      return result;
    };
    wrapped.fd_read = (fd, ...rest) =>
      names.has(fd) && failsNow('fread', names.get(fd)) ? EIO : calls.fd_read(fd, ...rest);
    // The tool positions from the file's start. The C library also seeks
    // back over what it read ahead as it closes a file, from where it is,
    // and makes nothing of a failure there: that seek is part of fclose.
    wrapped.fd_seek = (fd, offset, whence, ...rest) =>
      names.has(fd) && whence === SEEK_SET && failsNow('fseek', names.get(fd))
        ? EIO
        : calls.fd_seek(fd, offset, whence, ...rest);
    // A torn write: the first half reaches the file, the rest never does.
    wrapped.fd_write = (fd, iov, count, writtenAt) => {
      if (!names.has(fd) || !failsNow('fwrite', names.get(fd))) return calls.fd_write(fd, iov, count, writtenAt);
      const length = view().getUint32(iov + 4, true);
      view().setUint32(iov + 4, length >> 1, true);
      calls.fd_write(fd, iov, 1, writtenAt);
      view().setUint32(iov + 4, length, true);
      return ENOSPC;
    };
    wrapped.fd_close = (fd) => {
      if (!names.has(fd)) {
        if (closed.has(fd)) lines.push(`file closed twice: ${closed.get(fd)}`);
        return calls.fd_close(fd);
      }
      const name = names.get(fd);
      const fails = failsNow('fclose', name);
      names.delete(fd);
      closed.set(fd, name);
      const result = calls.fd_close(fd);
      return fails ? EIO : result;
    };
    return wrapped;
  }

  function ended() {
    const open = [...names.values()].map((name) => `file left open: ${name}`);
    const made = faultMade ? [`call made to fail: ${faultMade}`] : [];
    appendFileSync(report, [...lines, ...open, ...made, 'report complete', ''].join('\n'));
  }
  return { wrap, ended };
}

async function pageHost() {
  const folder = readFolder();
  const written = new Set();
  const report = process.env.MAP_DATA_TOOL_FAULT_REPORT;
  const faults = report ? faultHost(process.env.MAP_DATA_TOOL_FAULT, report) : null;
  let status;
  try {
    status = await toolRun.start(wasm, {
      output: (bytes) => writeSync(1, bytes),
      input: inputStream(),
      files: { named: (name) => folder.get(name) ?? null, written: (name) => written.add(name) },
      wrap: faults?.wrap,
    });
    faults?.ended();
  } finally {
    for (const name of written) {
      const file = folder.get(name);
      writeFileSync(name, file.bytes.subarray(0, file.size));
    }
  }
  return status;
}

async function nodeHost() {
  // Node.js warns that its WASI is experimental; the tool's standard error
  // must stay the tool's own.
  process.removeAllListeners('warning');
  const { WASI } = await import('node:wasi');
  const wasi = new WASI({ version: 'preview1', args: ['map-data-tool'], preopens: { '.': '.' }, returnOnExit: true });
  // wasiImport, not getImportObject(), which Node.js 18 (Debian 12's) lacks.
  return wasi.start(await WebAssembly.instantiate(wasm, { wasi_snapshot_preview1: wasi.wasiImport }));
}

const status = await (process.env.MAP_DATA_TOOL_WASI_HOST === 'node-wasi' ? nodeHost() : pageHost());
process.exit(status);
