// What the page makes of a slot's file from its bytes: whether it is a
// Windows program, what it says of two slots' files, and where two files
// dropped together go.
//
// node --test tests/web/file-checks.test.mjs

import assert from 'node:assert/strict';
import test from 'node:test';
import { isWindowsProgram, oddWords, placeByKind } from '../../web/file-checks.js';
import { textOf } from '../../web/message.js';

// A file of `size` bytes starting "MZ", the number at 0x3C `offset`
// (little-endian, 32 bits), "PE\0\0" at `pe` where that lies inside it.
function program(size, offset, pe = offset) {
  const bytes = new Uint8Array(size);
  bytes.set([0x4d, 0x5a]);
  if (size >= 0x40) {
    new DataView(bytes.buffer).setInt32(0x3c, offset, true);
  }
  if (pe >= 0 && pe + 4 <= size) {
    bytes.set([0x50, 0x45, 0, 0], pe);
  }
  return bytes;
}

test('a Windows program is told from other bytes at its header edges', () => {
  const notMz = program(0x100, 0x80);
  notMz[1] = 0x5b;
  const cases = [
    [program(0x100, 0x80), true, 'MZ, and PE\\0\\0 where 0x3C says'],
    [program(0x84, 0x80), true, 'the signature ends at the file end'],
    [program(0x83, 0x80), false, 'the signature cut short by a byte'],
    [program(0x40, 0x3c), false, 'the offset at 0x3C points at itself, not at PE'],
    [program(0x44, 0x40), true, 'the signature right after the header'],
    [program(0x100, 0x1000), false, 'the offset past the end'],
    [program(0x100, -4), false, 'a negative offset'],
    [program(0x100, 0x7fffffff), false, 'the largest offset, which would overflow with its 4 bytes'],
    [program(0x100, 0x80, 0x90), false, 'PE\\0\\0 elsewhere than 0x3C says'],
    [program(0x3f, 0), false, 'shorter than the header holding the offset'],
    [program(2, 0), false, 'only MZ'],
    [new Uint8Array(0), false, 'a file of 0 bytes'],
    [notMz, false, 'not starting MZ'],
  ];
  for (const [bytes, expected, why] of cases) {
    assert.equal(isWindowsProgram(bytes), expected, `${why} (${bytes.length} bytes)`);
  }
});

test('the words about the slots name each odd file, and two swapped ones together', () => {
  const pc = { own: 'game.exe', windows: true };
  const mac = { own: 'data.bin', windows: false };
  const asPc = { own: 'data.bin', windows: false };
  const asMac = { own: 'big-game.exe', windows: true };
  const cases = [
    [{ pc, mac }, ''],
    [{ pc: null, mac: null }, ''],
    [{ pc, mac: null }, ''],
    [{ pc: null, mac }, ''],
    [{ pc, mac: asMac }, 'big-game.exe in the Mac file slot is a Windows program: it looks like the PC file.'],
    [{ pc: null, mac: asMac }, 'big-game.exe in the Mac file slot is a Windows program: it looks like the PC file.'],
    [{ pc: asPc, mac }, 'data.bin in the PC file slot is no Windows program: it does not look like the PC file.'],
    [
      { pc: asPc, mac: asMac },
      'The two files look swapped: data.bin in the PC file slot is no Windows program, and ' +
        'big-game.exe in the Mac file slot is one. Swap them if they are.',
    ],
  ];
  for (const [slots, expected] of cases) {
    assert.equal(textOf(oddWords(slots)), expected, JSON.stringify(slots));
  }
  // Each name stands as a name, to be shown isolated.
  assert.deepEqual(
    oddWords({ pc: asPc, mac: asMac }).filter((part) => typeof part !== 'string'),
    [{ name: 'data.bin' }, { name: 'big-game.exe' }],
  );
});

test('two files dropped together go to the slots they look like, only into empty slots', () => {
  const exe = { own: 'game.exe', windows: true };
  const bin = { own: 'data.bin', windows: false };
  const empty = { pc: null, mac: null };
  const cases = [
    [[exe, bin], empty, { pc: 'game.exe', mac: 'data.bin' }, 'program first'],
    [[bin, exe], empty, { pc: 'game.exe', mac: 'data.bin' }, 'program second'],
    [[exe, { ...exe, own: 'b.exe' }], empty, null, 'two programs'],
    [[bin, { ...bin, own: 'b.bin' }], empty, null, 'no program'],
    [[exe], empty, null, 'one file'],
    [[exe, bin, { ...bin, own: 'c.bin' }], empty, null, 'three files'],
    [[exe, bin], { pc: 'old.exe', mac: null }, null, 'the PC slot holds a file'],
    [[exe, bin], { pc: null, mac: 'old.bin' }, null, 'the Mac slot holds a file'],
  ];
  for (const [files, slots, expected, why] of cases) {
    assert.deepEqual(placeByKind(files, slots), expected, why);
  }
});
