// The page's host (web/tool-run.js) against WebAssembly that passes it bad
// pointers, lengths, counts and offsets: each call must fail as WASI says,
// leaving the files, the console and the host as they were, and a run that
// fails for any reason must end the page's session with a message. Each
// module is written here as text and assembled by binaryen's wasm-as.
//
// node --test tests/web/hostile-modules.test.mjs

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { pathToFileURL } from 'node:url';
import * as toolRun from '../../web/tool-run.js';

const EFAULT = 21;
const EFBIG = 22;
const EINVAL = 28;
const EBADF = 8;
const MEMORY = 65536; // the modules' memory: one page
const LARGEST_FILE = 256 * 1024 * 1024; // the largest file the host keeps

const scratch = mkdtempSync(path.join(tmpdir(), 'hostile-modules-'));
test.after(() => rmSync(scratch, { recursive: true, force: true }));
let assembled = 0;

// A module of one page of memory, "game.exe" at 16, whose `_start` runs
// `body`. `$open` opens game.exe to read and write and gives its
// descriptor, `$name_at` puts "game.exe" at an address too, `$iovec` a
// buffer's place and length,
// and `$check` ends the run with a call's error where it failed; `malloc`
// gives `room`, where the host keeps what it needs to wait for a line. Its
// asyncify exports only keep the state the host sets: a read that waits
// returns to `_start`'s caller, and `_start` runs from its top again once
// the line is given.
function assemble(body, room = 0x8000) {
  const text = `(module
  (import "wasi_snapshot_preview1" "path_open"
    (func $path_open (param i32 i32 i32 i32 i32 i64 i64 i32 i32) (result i32)))
  (import "wasi_snapshot_preview1" "fd_read" (func $fd_read (param i32 i32 i32 i32) (result i32)))
  (import "wasi_snapshot_preview1" "fd_write" (func $fd_write (param i32 i32 i32 i32) (result i32)))
  (import "wasi_snapshot_preview1" "fd_seek" (func $fd_seek (param i32 i64 i32 i32) (result i32)))
  (import "wasi_snapshot_preview1" "fd_fdstat_get" (func $fd_fdstat_get (param i32 i32) (result i32)))
  (import "wasi_snapshot_preview1" "fd_prestat_get" (func $fd_prestat_get (param i32 i32) (result i32)))
  (import "wasi_snapshot_preview1" "fd_prestat_dir_name"
    (func $fd_prestat_dir_name (param i32 i32 i32) (result i32)))
  (import "wasi_snapshot_preview1" "proc_exit" (func $proc_exit (param i32)))
  (memory (export "memory") 1)
  (data (i32.const 16) "game.exe")
  (global $state (mut i32) (i32.const 0))
  (func (export "asyncify_get_state") (result i32) (global.get $state))
  (func (export "asyncify_start_unwind") (param i32) (global.set $state (i32.const 1)))
  (func (export "asyncify_stop_unwind") (global.set $state (i32.const 0)))
  (func (export "asyncify_start_rewind") (param i32) (global.set $state (i32.const 2)))
  (func (export "asyncify_stop_rewind") (global.set $state (i32.const 0)))
  (func (export "malloc") (param i32) (result i32) (i32.const ${room}))
  (func $open (result i32)
    (call $check (call $path_open (i32.const 3) (i32.const 0) (i32.const 16) (i32.const 8)
      (i32.const 0) (i64.const 0x66) (i64.const 0) (i32.const 0) (i32.const 8)))
    (i32.load (i32.const 8)))
  (func $name_at (param $at i32) (i64.store (local.get $at) (i64.load (i32.const 16))))
  (func $iovec (param $at i32) (param $buffer i32) (param $length i32)
    (i32.store (local.get $at) (local.get $buffer))
    (i32.store offset=4 (local.get $at) (local.get $length)))
  (func $check (param $error i32)
    (if (local.get $error) (then (call $proc_exit (local.get $error)))))
  (func (export "_start") ${body}))`;
  const source = path.join(scratch, `module-${++assembled}.wat`);
  writeFileSync(source, text);
  return new WebAssembly.Module(execFileSync(process.env.WASM_AS ?? 'wasm-as', [source, '-o', '-']));
}

const game = () => Uint8Array.from({ length: 2000 }, (_, i) => (i * 7 + 3) & 0xff);

// Runs `module` on a folder holding game.exe, standard input at its end.
// Gives what it printed, how often it asked for input, the files it said
// it wrote, game.exe as it is after, and its exit status or the error the
// run ended with.
async function hostileRun(module) {
  const file = { bytes: game(), size: 2000 };
  const run = { printed: '', asked: 0, written: [], file };
  try {
    run.status = await toolRun.start(module, {
      output: (bytes) => {
        run.printed += Buffer.from(bytes).toString('latin1');
      },
      input: (room, give) => {
        run.asked += 1;
        give(new Uint8Array(0));
      },
      files: {
        named: (name) => (name === 'game.exe' ? file : null),
        written: (name) => run.written.push(name),
      },
    });
  } catch (error) {
    run.error = error;
  }
  return run;
}

const IOV = 0x200; // where a case puts its iovecs
const i32 = (value) => `(i32.const ${value})`;
const FD = '(local.get $fd)';
const open = '(local $fd i32) (local.set $fd (call $open))';
const iovec = (buffer, length, at = IOV) => `(call $iovec ${i32(at)} ${i32(buffer)} ${i32(length)})`;
const write = (fd, count = 1, at = IOV, writtenAt = 0x100) =>
  `(call $fd_write ${fd} ${i32(at)} ${i32(count)} ${i32(writtenAt)})`;
const read = (fd, count = 1, at = IOV) => `(call $fd_read ${fd} ${i32(at)} ${i32(count)} ${i32(0x100)})`;
const seek = (to, positionAt = 0x108, fd = FD) =>
  `(call $fd_seek ${fd} (i64.const ${to}) ${i32(0)} ${i32(positionAt)})`;
const pathOpen = (at, length, fdAt = 8) =>
  `(call $path_open ${i32(3)} ${i32(0)} ${i32(at)} ${i32(length)} ${i32(0)} (i64.const 0x66) (i64.const 0) ${i32(0)} ${i32(fdAt)})`;
const fdstat = (statAt) => `(call $fd_fdstat_get ${i32(3)} ${i32(statAt)})`;
const prestat = (prestatAt) => `(call $fd_prestat_get ${i32(3)} ${i32(prestatAt)})`;
const folderName = (at, length) => `(call $fd_prestat_dir_name ${i32(3)} ${i32(at)} ${i32(length)})`;
// The call at the edge, which must succeed, then the one just past it,
// whose error the run ends with.
const edge = (...calls) =>
  calls.map((call, i) => (i < calls.length - 1 ? `(call $check ${call})` : `(call $proc_exit ${call})`)).join(' ');
const STDIN = i32(0);
const STDOUT = i32(1);
const END = MEMORY; // one past memory's last byte

// Each case: its name, the body of `_start`, the exit status, and what the
// run did besides: what it printed, the file's size after, the files it
// told of writing to.
const CASES = [
  ['a path at 0xFFFF0010 names nothing at 16', edge(pathOpen(16, 8), pathOpen(0xffff0010, 8)), EFAULT],
  [
    'a path one byte past memory',
    `(call $name_at ${i32(END - 8)}) ${edge(pathOpen(END - 8, 8), pathOpen(END - 7, 8))}`,
    EFAULT,
  ],
  ['a descriptor to be put one byte past memory', edge(pathOpen(16, 8, END - 4), pathOpen(16, 8, END - 3)), EFAULT],
  [
    'a write of 256 MiB from outside memory into a file',
    `${open} ${iovec(0x1000, 0x10000000)} ${edge(write(FD))}`,
    EFAULT,
  ],
  [
    'a write to the console from one byte past memory',
    `(i32.store8 ${i32(END - 1)} ${i32(0x41)}) ${iovec(END - 1, 1)} (call $check ${write(STDOUT)})
     ${iovec(END - 1, 2)} ${edge(write(STDOUT))}`,
    EFAULT,
    { printed: 'A' },
  ],
  [
    'a read of a file into one byte past memory',
    `${open} ${iovec(END - 1000, 1000)} (call $check ${read(FD)}) ${iovec(END - 999, 1000)} ${edge(read(FD))}`,
    EFAULT,
  ],
  ['a read of standard input into one byte past memory', `${iovec(END - 999, 1000)} ${edge(read(STDIN))}`, EFAULT],
  [
    'a count written one byte past memory',
    `${iovec(16, 8)} ${edge(write(STDOUT, 1, IOV, END - 4), write(STDOUT, 1, IOV, END - 3))}`,
    EFAULT,
    { printed: 'game.exe' },
  ],
  ['an iovec array at 0xFFFFFFF8', edge(write(STDOUT, 1, 0xfffffff8)), EFAULT],
  [
    'an iovec array one iovec past memory',
    `${iovec(16, 8, END - 8)} ${edge(write(STDOUT, 1, END - 8), write(STDOUT, 2, END - 8))}`,
    EFAULT,
    { printed: 'game.exe' },
  ],
  ['a write of 0x80000000 iovecs', `${iovec(16, 8)} ${edge(write(STDOUT, 0x80000000))}`, EFAULT],
  ['a read of 0x80000000 iovecs', `${open} ${iovec(0x400, 8)} ${edge(read(FD, 0x80000000))}`, EFAULT],
  ['a seek to 2^53 + 1 before a write', `${open} ${iovec(16, 8)} ${edge(seek(2n ** 53n + 1n), write(FD))}`, EINVAL],
  ['a seek past the largest file', `${open} ${edge(seek(LARGEST_FILE), seek(LARGEST_FILE + 1))}`, EINVAL],
  [
    'a write up to the largest file’s end, then a byte past it',
    `${open} ${iovec(16, 8)} (call $check ${seek(LARGEST_FILE - 8)}) (call $check ${write(FD)})
     ${iovec(16, 1)} ${edge(write(FD))}`,
    EFBIG,
    { size: LARGEST_FILE, written: ['game.exe'] },
  ],
  ['a position to be put one byte past memory', `${open} ${edge(seek(1, END - 8), seek(2, END - 7))}`, EFAULT],
  ['a seek on descriptor 0xFFFFFFFF', edge(seek(0, 0x108, i32(0xffffffff))), EBADF],
  ['what the folder is, to be put one byte past memory', edge(fdstat(END - 24), fdstat(END - 23)), EFAULT],
  ['the folder described one byte past memory', edge(prestat(END - 8), prestat(END - 7)), EFAULT],
  ['the folder’s name one byte past memory', edge(folderName(END - 1, 1), folderName(END - 1, 2)), EFAULT],
];

for (const [name, body, status, after = {}] of CASES) {
  test(name, async () => {
    const run = await hostileRun(assemble(body));
    assert.equal(run.error, undefined, 'the run ends with the call’s error, not an exception of the host’s');
    assert.equal(run.status, status, 'the call fails with WASI’s error');
    assert.equal(run.printed, after.printed ?? '', 'the console shows only what lay in memory');
    assert.equal(run.asked, 0, 'standard input is not asked for');
    assert.deepEqual(run.written, after.written ?? [], 'the host tells only of the writes it made');
    assert.equal(run.file.size, after.size ?? 2000, 'game.exe keeps its size');
    assert.ok(Buffer.from(run.file.bytes.subarray(0, 2000)).equals(Buffer.from(game())), 'game.exe keeps its bytes');
  });
}

// The page's script (web/page.js) as it is, in a folder of its own beside
// stand-ins for the rooms it imports, each of which hands its calls to the
// stand-in of the case at hand (globalThis.pageStandIns), and the very
// modules it imports besides, the page's own host (web/tool-run.js) among
// them.
const ROOMS = {
  'console.js': [
    'toolConsole',
    ['begin', 'end', 'focusAnswer', 'onState', 'answering', 'state'],
    { streams: ['output', 'input'] },
  ],
  'drag.js': ['dragAndDrop', ['markable', 'onDrop'], {}],
  'folder.js': ['folder', ['forgetProblems', 'lookAtWrites', 'add'], { account: ['named', 'written'] }],
  'guided.js': [
    'guidedCopy',
    ['newSession', 'toolState', 'slotAt', 'draw', 'adding', 'given', 'inputs', 'slotBoxes'],
    {},
  ],
  'saving.js': ['saving', ['show', 'onSaved', 'bringIntoView'], {}],
};
const pageFolder = path.join(scratch, 'page');
mkdirSync(pageFolder);
// Its .js files are ES modules, as web/'s are: Node.js 18 (Debian 12's)
// takes a .js file for one only where a package.json says so.
writeFileSync(path.join(pageFolder, 'package.json'), '{ "type": "module" }\n');
const pageSource = readFileSync(new URL('../../web/page.js', import.meta.url), 'utf8');
writeFileSync(path.join(pageFolder, 'page.js'), pageSource);
for (const [, file] of pageSource.matchAll(/^import .* from "\.\/([\w-]+\.js)";$/gm)) {
  if (!(file in ROOMS)) {
    const real = String(new URL(`../../web/${file}`, import.meta.url));
    writeFileSync(path.join(pageFolder, file), `export * from ${JSON.stringify(real)};\n`);
  }
}
for (const [file, [room, calls, objects]] of Object.entries(ROOMS)) {
  const call = (name, from = '') => `(...args) => globalThis.pageStandIns.${room}${from}.${name}(...args)`;
  const lines = calls.map((name) => `export const ${name} = ${call(name)};`);
  for (const [object, names] of Object.entries(objects)) {
    lines.push(
      `export const ${object} = { ${names.map((name) => `${name}: ${call(name, `.${object}`)}`).join(', ')} };`,
    );
  }
  writeFileSync(path.join(pageFolder, file), lines.join('\n') + '\n');
}
let sessions = 0;

// A session of the page on the host, the other rooms stand-ins: the
// console notes what it is given and tells the page when it ends, the rest
// do nothing. The line the tool waits for, if it does, is given once the
// page has settled.
async function session(module) {
  const elements = new Map();
  const element = (id) => {
    if (!elements.has(id)) {
      elements.set(id, {
        hidden: true,
        focused: false,
        addEventListener() {},
        focus: () => (element(id).focused = true),
      });
    }
    return elements.get(id);
  };
  const seen = { printed: '', ended: 0, give: null, logged: [] };
  const listeners = [];
  const standIn = (names, more = {}) => ({ ...Object.fromEntries(names.map((name) => [name, () => {}])), ...more });
  const toolConsole = standIn(['begin', 'focusAnswer'], {
    streams: {
      output: (bytes) => (seen.printed += new TextDecoder().decode(bytes)),
      input: (room, give) => (seen.give = give),
    },
    end() {
      seen.ended += 1;
      for (const listener of listeners) listener('ended');
    },
    onState: (listener) => listeners.push(listener),
    answering: () => false,
    state: () => 'working',
  });
  globalThis.pageStandIns = {
    toolConsole,
    folder: standIn(['forgetProblems', 'lookAtWrites', 'add'], { account: standIn(['named', 'written']) }),
    guidedCopy: standIn(['newSession', 'toolState', 'slotAt', 'draw', 'adding', 'given'], {
      inputs: () => [],
      slotBoxes: () => [],
    }),
    saving: standIn(['show', 'onSaved', 'bringIntoView']),
    dragAndDrop: standIn(['markable', 'onDrop']),
  };
  globalThis.document = { getElementById: element, addEventListener: () => {} };
  globalThis.mapDataToolWasm = module;
  // What the page sends the browser's console.
  const error = console.error;
  console.error = (logged) => seen.logged.push(logged);
  await import(`${pathToFileURL(path.join(pageFolder, 'page.js'))}?session=${++sessions}`);
  const settled = () => new Promise((resolve) => setImmediate(resolve));
  await settled();
  if (seen.give) {
    seen.give(new TextEncoder().encode('1\n'));
    await settled();
  }
  console.error = error;
  return { ...seen, sessionEnd: element('session-end'), startAgain: element('start-again') };
}

// A read of standard input that waits for the line: it returns from
// `_start` while the host unwinds it, and is made again as it rewinds.
const READ_LINE = `${iovec(0x400, 16)} (call $check ${read(STDIN)})
  (if (i32.eq (global.get $state) ${i32(1)}) (then (return)))`;

const FAILED_RUNS = [
  ['a module that traps as it starts', '(unreachable)', 'RuntimeError'],
  ['a module that traps after the line it was given', `${READ_LINE} (unreachable)`, 'RuntimeError'],
  ['a module that gives the host no room to wait in', READ_LINE, 'no room', 0],
];

for (const [name, body, what, room] of FAILED_RUNS) {
  test(`the page's session ends on ${name}`, async () => {
    const run = await session(assemble(body, room));
    assert.equal(run.ended, 1, 'the session ends');
    assert.match(
      run.printed,
      new RegExp(`^\\nThe tool stopped unexpectedly \\(.*${what}.*\\)\\.\\n$`),
      'the console says why',
    );
    assert.equal(run.sessionEnd.hidden, false, 'the session’s end shows');
    assert.ok(run.startAgain.focused, '“Start again” has the focus');
    assert.equal(run.logged.length, 1, 'the error goes to the browser’s console');
  });
}
