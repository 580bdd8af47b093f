// The page's run of the tool without a page: the WebAssembly the page holds,
// run by web/tool-run.js on a folder of fixtures, against the Linux tool
// run in a folder of the same files. What it prints, its exit status and
// the files it leaves are the Linux tool's, byte for byte.
//
// MAP_DATA_TOOL_PAGE=build-web/web MAP_DATA_TOOL_LINUX=build-web-tests/map-data-tool \
//   node --test tests/web/tool-run.test.mjs

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import * as toolRun from '../../web/tool-run.js';
import { DATA, GAME, fixtureOf, linuxRun, options } from '../browser/harness.mjs';

const page = process.env.MAP_DATA_TOOL_PAGE;
options['linux-tool'] = process.env.MAP_DATA_TOOL_LINUX;
const html = readFileSync(path.join(page, 'index.html'), 'utf8');
const wasm = new WebAssembly.Module(Buffer.from(html.match(/const base64 = "([A-Za-z0-9+/=]+)"/)[1], 'base64'));

const SHORT = { name: 'short.bin', size: 1000, seed: 13 };

// The page's run: `input` given as the console gives a typed line, all of
// it at the tool's first read, or one line a read, each once it waits.
async function pageRun(files, input, lineByLine, wrap) {
  const folder = new Map(files.map((f) => [f.name, { bytes: fixtureOf(f), size: f.size }]));
  const written = new Set();
  let rest = Buffer.from(input);
  let output = '';
  const decoder = new TextDecoder();
  const status = await toolRun.start(wasm, {
    output: (bytes) => {
      output += decoder.decode(bytes, { stream: true });
    },
    input: (room, give) => {
      const end = lineByLine ? rest.indexOf('\n') + 1 : rest.length;
      const line = new Uint8Array(rest.subarray(0, Math.min(end, room)));
      rest = rest.subarray(line.length);
      if (lineByLine) setTimeout(() => give(line), 1);
      else give(line);
    },
    files: { named: (name) => folder.get(name) || null, written: (name) => written.add(name) },
    wrap,
  });
  const after = {};
  for (const [name, file] of folder) after[name] = Buffer.from(file.bytes.subarray(0, file.size));
  return { output, status, after, written: [...written].sort() };
}

const CASES = [
  ['PC to Mac typed ahead in one line', [GAME, DATA], '1 game.exe data.bin 1 3\n', false, ['data.bin']],
  ['Mac to PC a line a read', [GAME, DATA], '2\ngame.exe\ndata.bin\n2\n3\n', true, ['game.exe']],
  ['a name the folder does not hold', [GAME, DATA], '1 nothing.exe data.bin 1\n3\n', false, []],
  ['the folder itself as the file read', [GAME, DATA], '1 . data.bin 1\n3\n', false, []],
  ['the folder itself as the file written', [GAME, DATA], '1 game.exe . 1\n3\n', false, []],
  ['a path to a file in the folder', [GAME, DATA], '1 ./game.exe data.bin 2 3\n', false, ['data.bin']],
  ['a Mac file too short for the table', [GAME, SHORT], '1 game.exe short.bin 1\n3\n', false, null],
];

for (const [name, files, input, lineByLine, written] of CASES) {
  test(name, { timeout: 20000 }, async () => {
    const linux = linuxRun(files, [input]);
    const run = await pageRun(files, input, lineByLine);
    assert.equal(run.output, linux.outputs[0], 'it prints what the Linux tool prints');
    assert.equal(run.status, linux.statuses[0], 'its exit status is the Linux tool’s');
    for (const f of files) {
      assert.ok(run.after[f.name].equals(linux.after[f.name]), `${f.name} holds the bytes the Linux tool leaves`);
    }
    if (written !== null) assert.deepEqual(run.written, written, 'the files it wrote are told');
  });
}

// Each copy takes memory for its table and its two files, and gives it back
// by its end, whether it copied or failed: a long session ends with the
// memory its first round of copies ended with.
test('a session of many copies holds no more memory than one', { timeout: 20000 }, async () => {
  const round = '1 game.exe data.bin 1\n2 game.exe data.bin 2\n1 nothing.exe data.bin\n2 game.exe short.bin\n';
  const memoryAfter = async (rounds) => {
    let memory;
    const run = await pageRun([GAME, DATA, SHORT], round.repeat(rounds) + '3\n', false, (calls, held) => {
      memory = held;
      return calls;
    });
    assert.equal(run.status, 1, 'the failed copies are told by the exit status');
    return memory().buffer.byteLength;
  };
  assert.equal(await memoryAfter(50), await memoryAfter(1), 'fifty rounds end with the memory one round ends with');
});
