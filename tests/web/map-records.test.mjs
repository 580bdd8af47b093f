// Which records differ between two tables for each kind of map data, and
// a list of records as the page writes it. The tables are laid out by a
// small layout of the same shape as the tool's; with MAP_DATA_TOOL_LAYOUT
// naming the module the build makes from src/maptable/map_layout.h, by the
// tool's own too.
//
// node --test tests/web/map-records.test.mjs

import assert from 'node:assert/strict';
import test from 'node:test';
import { pathToFileURL } from 'node:url';
import { differingRecords, kindsCompared, recordsText, tableOf } from '../../web/map-records.js';

// Four records of three bytes: a PC file of slots of five bytes with the
// original table at 10 and the other at 40, a Mac file's table at 6.
const SMALL = {
  count: 4,
  recordBytes: 3,
  pcSlotBytes: 5,
  pcTableBytes: 20,
  macTableBytes: 12,
  pcTableStart: { original: 10, ostrel: 40 },
  macTableStart: 6,
};
const layouts = [['a small layout', SMALL]];
if (process.env.MAP_DATA_TOOL_LAYOUT) {
  const { layout } = await import(pathToFileURL(process.env.MAP_DATA_TOOL_LAYOUT));
  layouts.push(["the tool's layout", layout]);
}

// A file of `size` bytes (its tables' end where not given) whose table
// (slot `name`, kind `kind`) holds record i as bytes of `value(i)`; 0xEE
// elsewhere, the PC slots' spare bytes included.
function file(layout, name, kind, value, size) {
  const table = tableOf(layout, name, kind);
  const bytes = new Uint8Array(size ?? table.start + table.bytes).fill(0xee);
  for (let i = 0; i < layout.count; i++) {
    const at = table.start + table.stride * i;
    bytes.fill(value(i), Math.min(bytes.length, at), Math.min(bytes.length, at + layout.recordBytes));
  }
  return bytes;
}

for (const [what, layout] of layouts) {
  const { count } = layout;
  const pcEnd = (kind) => tableOf(layout, 'pc', kind).start + layout.pcTableBytes;
  const macEnd = layout.macTableStart + layout.macTableBytes;
  const all = Array.from({ length: count }, (_, i) => i);

  test(`${what}: each kind compared on its own, the records numbered from 0`, () => {
    const size = Math.max(pcEnd('original'), pcEnd('ostrel'));
    // The original table differs from the Mac one at records 0 and the
    // last, the Ostrel one nowhere.
    const pc = file(layout, 'pc', 'original', (i) => (i === 0 || i === count - 1 ? 0x99 : i), size);
    const ostrel = tableOf(layout, 'pc', 'ostrel');
    for (let i = 0; i < count; i++) {
      pc.fill(i, ostrel.start + ostrel.stride * i, ostrel.start + ostrel.stride * i + layout.recordBytes);
    }
    const mac = file(layout, 'mac', undefined, (i) => i);
    assert.deepEqual(kindsCompared(layout, pc, mac), [
      { kind: 'original', fits: true, differing: [0, count - 1] },
      { kind: 'ostrel', fits: true, differing: [] },
    ]);
  });

  test(`${what}: a table ending at a file's end is compared, one byte short is not`, () => {
    const mac = file(layout, 'mac', undefined, (i) => i);
    const exact = file(layout, 'pc', 'original', (i) => i, pcEnd('original'));
    const [original, ostrel] = kindsCompared(layout, exact, mac);
    assert.deepEqual(original, { kind: 'original', fits: true, differing: [] }, 'the PC table ends at the file end');
    assert.deepEqual(ostrel, { kind: 'ostrel', fits: false, differing: null }, 'no Ostrel table in the file');
    const short = exact.subarray(0, pcEnd('original') - 1);
    assert.equal(kindsCompared(layout, short, mac)[0].fits, false, 'the PC file one byte short');
    assert.equal(
      kindsCompared(layout, exact, mac.subarray(0, macEnd - 1))[0].fits,
      false,
      'the Mac file one byte short',
    );
    assert.deepEqual(
      kindsCompared(layout, new Uint8Array(0), new Uint8Array(0)).map((kind) => kind.fits),
      [false, false],
      'two files of 0 bytes',
    );
  });

  test(`${what}: a record cut short by a file's end differs, the spare bytes do not`, () => {
    const table = tableOf(layout, 'mac');
    const whole = file(layout, 'mac', undefined, (i) => i);
    const lastEnd = table.start + table.stride * (count - 1) + layout.recordBytes;
    assert.deepEqual(differingRecords(layout, whole, table, whole.subarray(0, lastEnd), table), []);
    assert.deepEqual(differingRecords(layout, whole, table, whole.subarray(0, lastEnd - 1), table), [count - 1]);
    assert.deepEqual(differingRecords(layout, whole, table, new Uint8Array(0), table), all);
    const pcTable = tableOf(layout, 'pc', 'original');
    const pc = file(layout, 'pc', 'original', (i) => i);
    const spare = pc.slice();
    spare.fill(0, pcTable.start + layout.recordBytes, pcTable.start + layout.pcSlotBytes);
    assert.deepEqual(differingRecords(layout, pc, pcTable, spare, pcTable), [], 'only a slot’s spare bytes changed');
  });
}

test('records are listed from 1, in runs, the rest counted past five runs', () => {
  const cases = [
    [[4], 'record 5'],
    [[0, 1], 'records 1 and 2'],
    [[0, 1, 2], 'records 1\u20133'],
    [[...Array(12).keys(), 39, 76], 'records 1\u201312, 40 and 77'],
    [[0, 2, 4, 6, 8], 'records 1, 3, 5, 7 and 9'],
    [[0, 2, 4, 6, 8, 10], 'records 1, 3, 5, 7, 9 and 1 more'],
    [[0, 2, 4, 6, 8, ...Array.from({ length: 10 }, (_, i) => 20 + i)], 'records 1, 3, 5, 7, 9 and 10 more'],
    [[...Array(95).keys()], 'records 1\u201395'],
    [Array.from({ length: 48 }, (_, i) => 2 * i), 'records 1, 3, 5, 7, 9 and 43 more'],
    [[93, 94], 'records 94 and 95'],
    [[], 'no records'],
  ];
  for (const [records, expected] of cases) {
    assert.equal(recordsText(records), expected, JSON.stringify(records));
  }
  // The longest list stays on one line of a phone's width: five runs of
  // two-digit ends and the rest counted.
  const runs = [10, 20, 30, 40, 50].flatMap((first) => [first, first + 1, first + 2]);
  const longest = recordsText([...runs, ...Array.from({ length: 35 }, (_, i) => 60 + i)]);
  assert.equal(longest, 'records 11\u201313, 21\u201323, 31\u201333, 41\u201343, 51\u201353 and 35 more');
  assert.ok(longest.length <= 60, longest);
});
