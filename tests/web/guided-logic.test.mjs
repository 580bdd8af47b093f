// The guided copy's logic without a page: what a slot holds, what Copy
// would find (the records differing, a destination too short) and why it
// would not work, the line it types, and what the page says a copy did,
// from the folder's account of its files. Each imports the very module the
// page bundles; the map table's layout is the module the build makes from
// the tool's own source (ctest passes its path).
//
// MAP_DATA_TOOL_LAYOUT=build/tests/map-layout.js node --test tests/web/guided-logic.test.mjs

import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import test from 'node:test';
import { copyLine, facts, recordsDiffering, shortOf, tableOf, whyNot } from '../../web/copy-facts.js';
import { CopyResult } from '../../web/copy-result.js';
import { FolderAccount } from '../../web/folder-account.js';
import { textOf } from '../../web/message.js';
import { Slots } from '../../web/slots.js';

assert.ok(process.env.MAP_DATA_TOOL_LAYOUT, 'MAP_DATA_TOOL_LAYOUT names the layout module the build made');
const { layout } = await import(pathToFileURL(process.env.MAP_DATA_TOOL_LAYOUT));
const { count, recordBytes } = layout;

const PC = 'game.exe';
const MAC = 'data.bin';
const tableEnd = (name, variant) => {
  const table = tableOf(layout, name, variant);
  return table.start + table.bytes;
};

// A file of `size` bytes whose table (slot `name` for `variant`) holds the
// records `records(i)` gives, each 197 bytes of one value; the bytes
// outside the table are 0xEE.
function file(name, variant, size, records = (i) => i + 1) {
  const bytes = new Uint8Array(size).fill(0xee);
  const table = tableOf(layout, name, variant);
  for (let i = 0; i < count; i++) {
    const at = table.start + table.stride * i;
    bytes.fill(records(i), at, Math.min(size, at + recordBytes));
  }
  return bytes;
}

function folderOf(pc, mac) {
  const account = new FolderAccount();
  if (pc) account.put(PC, pc);
  if (mac) account.put(MAC, mac);
  return account;
}

// The tool writes `bytes` at `at` of the file `own`, as web/tool-run.js
// does, then waits.
function toolWrites(account, own, bytes, at) {
  const content = account.named(account.folderName(own));
  account.written(account.folderName(own));
  content.bytes.set(bytes, at);
  account.lookAtWrites();
}

const choice = (direction, variant) => ({ pc: PC, mac: MAC, direction, variant });

test('the records differing between the tables, where a table ends at its file’s end or a byte before', () => {
  const macEnd = tableEnd('mac');
  const cases = [
    // [what, variant, PC file, Mac file, records differing]
    [
      'both kinds of map data in step',
      'original',
      file('pc', 'original', tableEnd('pc', 'original')),
      file('mac', 'original', macEnd),
      0,
    ],
    [
      'the Ostrel map data in step',
      'ostrel',
      file('pc', 'ostrel', tableEnd('pc', 'ostrel')),
      file('mac', 'ostrel', macEnd),
      0,
    ],
    [
      'a Mac file ending where its table does',
      'original',
      file('pc', 'original', 700000),
      file('mac', 'original', macEnd),
      0,
    ],
    [
      'a Mac file a byte short of its last record',
      'original',
      file('pc', 'original', 700000),
      file('mac', 'original', macEnd - 1),
      1,
    ],
    [
      'a PC file ending where its last record does, before the slot’s spare bytes',
      'ostrel',
      file('pc', 'ostrel', tableEnd('pc', 'ostrel') - 3),
      file('mac', 'ostrel', macEnd),
      0,
    ],
    [
      'a PC file a byte short of that',
      'ostrel',
      file('pc', 'ostrel', tableEnd('pc', 'ostrel') - 4),
      file('mac', 'ostrel', macEnd),
      1,
    ],
    [
      'three records apart',
      'original',
      file('pc', 'original', 700000, (i) => (i % 30 === 7 ? 0 : i + 1)),
      file('mac', 'original', macEnd),
      3,
    ],
    ['a PC file of 0 bytes', 'original', new Uint8Array(0), file('mac', 'original', macEnd), count],
    ['the wrong kind of map data', 'ostrel', file('pc', 'original', 700000), file('mac', 'original', macEnd), count],
  ];
  for (const [what, variant, pc, mac, expected] of cases) {
    const found = recordsDiffering(layout, pc, tableOf(layout, 'pc', variant), mac, tableOf(layout, 'mac', variant));
    assert.equal(found, expected, `${what}: ${found} of ${count} records differ`);
  }
});

test('what Copy would find beside it, for both kinds of map data and tables at a file’s end', () => {
  const macEnd = tableEnd('mac');
  const cases = [
    // [what, PC file, Mac file, direction, variant, words]
    [
      'in step, the Mac table ending at the file’s end',
      file('pc', 'original', 700000),
      file('mac', 'original', macEnd),
      'pc-to-mac',
      'original',
      `With the original map data, the two files are in step: all ${count} map records are the same.`,
    ],
    [
      'in step, the PC table ending at the file’s end',
      file('pc', 'ostrel', tableEnd('pc', 'ostrel')),
      file('mac', 'ostrel', macEnd),
      'pc-to-mac',
      'ostrel',
      `With the Ostrel map data, the two files are in step: all ${count} map records are the same.`,
    ],
    [
      'a PC source a byte short of its table: nothing to compare',
      file('pc', 'ostrel', tableEnd('pc', 'ostrel') - 1),
      file('mac', 'ostrel', macEnd),
      'pc-to-mac',
      'ostrel',
      '',
    ],
    [
      'records apart with the Ostrel map data',
      file('pc', 'ostrel', 700000, (i) => (i < 2 ? 0 : i + 1)),
      file('mac', 'ostrel', macEnd),
      null,
      'ostrel',
      `With the Ostrel map data, 2 of the ${count} map records differ between the two files: records 1 and 2.`,
    ],
    [
      'a source a byte short of its table: nothing to compare',
      file('pc', 'original', 700000),
      file('mac', 'original', macEnd - 1),
      'mac-to-pc',
      'original',
      '',
    ],
    [
      'a Mac destination a byte short',
      file('pc', 'original', 700000),
      file('mac', 'original', macEnd - 1),
      'pc-to-mac',
      'original',
      'data.bin has 1,355,962 bytes, and the Mac table ends at byte 1,355,963: the copy would extend it to ' +
        '1,355,963 bytes. Is it the Mac file? Copy asks before it goes on.',
    ],
    [
      'a PC destination of 0 bytes',
      new Uint8Array(0),
      file('mac', 'ostrel', macEnd),
      'mac-to-pc',
      'ostrel',
      'game.exe has 0 bytes, and the PC table of the Ostrel map data ends at byte 649,784: the copy would ' +
        'extend it to 649,784 bytes. Is it the PC file? Copy asks before it goes on.',
    ],
    [
      'no kind of map data chosen',
      file('pc', 'original', 700000),
      file('mac', 'original', macEnd),
      'pc-to-mac',
      null,
      '',
    ],
  ];
  for (const [what, pc, mac, direction, variant, words] of cases) {
    assert.equal(textOf(facts(layout, folderOf(pc, mac), choice(direction, variant))), words, what);
  }
});

test('a destination asks before a copy exactly where it is shorter than its table’s end', () => {
  for (const [direction, name, variant] of [
    ['mac-to-pc', 'pc', 'original'],
    ['mac-to-pc', 'pc', 'ostrel'],
    ['pc-to-mac', 'mac', 'original'],
  ]) {
    const end = tableEnd(name, variant);
    for (const [size, asks] of [
      [end, false],
      [end - 1, true],
      [0, true],
    ]) {
      const pc = name === 'pc' ? new Uint8Array(size) : file('pc', variant, 700000);
      const mac = name === 'mac' ? new Uint8Array(size) : file('mac', variant, tableEnd('mac'));
      const short = shortOf(layout, folderOf(pc, mac), choice(direction, variant));
      assert.equal(
        short !== null,
        asks,
        `${direction} ${variant}, a destination of ${size} bytes, its table ending at ${end}`,
      );
    }
  }
});

test('why Copy does not work, in order', () => {
  const both = folderOf(new Uint8Array(10), new Uint8Array(10));
  const ready = { state: 'menu', underWay: false, read: null, ...choice('pc-to-mac', 'original') };
  const cases = [
    [{ state: 'ended', underWay: true }, both, 'The session has ended: start again below the console.'],
    [{ state: 'working' }, both, 'The tool is working.'],
    [{ underWay: true }, both, 'The tool is working.'],
    [{ read: PC }, both, 'game.exe is still being read: Copy works once it is in its slot.'],
    [{ state: 'waiting' }, both, /^The tool is in the middle of a dialogue typed at the console/],
    [{}, folderOf(new Uint8Array(10), null), 'Choose the PC file and the Mac file first.'],
    [{ pc: null }, both, 'Choose the PC file and the Mac file first.'],
    [
      { mac: PC },
      both,
      'The PC file and the Mac file are the same file, game.exe: choose the other file in one of the slots.',
    ],
    [{ direction: null }, both, "Choose the direction and the PC file's map data first."],
    [{ variant: null }, both, "Choose the direction and the PC file's map data first."],
    [{}, both, ''],
  ];
  for (const [change, account, words] of cases) {
    const said = textOf(whyNot(account, { ...ready, ...change }));
    const what = JSON.stringify(change);
    if (words instanceof RegExp) assert.match(said, words, what);
    else assert.equal(said, words, what);
  }
});

test('the line Copy types: the menu’s answer, the names in the tool’s folder, the map data’s answer', () => {
  const account = new FolderAccount();
  account.put('Game Data.exe', new Uint8Array(1));
  account.put(MAC, new Uint8Array(1));
  assert.equal(
    copyLine(account, { pc: 'Game Data.exe', mac: MAC, direction: 'pc-to-mac', variant: 'ostrel' }),
    '1 Game-Data.exe data.bin 2',
  );
  assert.equal(
    copyLine(account, { pc: 'Game Data.exe', mac: MAC, direction: 'mac-to-pc', variant: 'original' }),
    '2 Game-Data.exe data.bin 1',
  );
});

// A copy from the PC file to the Mac file with the original map data, the
// tool writing `written` into the Mac table, then the lines the result
// shows, as text.
function copied(mac, written, { state = 'menu', said = '', outcome = () => [] } = {}) {
  const account = folderOf(file('pc', 'original', 700000), mac);
  const result = new CopyResult(layout, account);
  result.begin(choice('pc-to-mac', 'original'));
  assert.ok(result.underWay, 'a copy is under way from the click');
  assert.equal(result.finish('working', ''), false, 'not done while the tool works');
  if (written) toolWrites(account, MAC, written.bytes, written.at);
  assert.ok(result.finish(state, said), 'done once the tool waits');
  const lines = () =>
    result
      .lines(outcome)
      .map((item) => (item.save ? `[Save ${item.save}]` : item.quote ? `> ${item.quote}` : textOf(item.line)));
  return { account, result, lines };
}

test('what a copy did: the records it changed, counted from the table as it was at the click', () => {
  const macEnd = tableEnd('mac');
  const start = tableOf(layout, 'mac').start;
  const apart = file('mac', 'original', macEnd, (i) => (i === 0 || i === count - 1 ? 0 : i + 1));
  const inStep = file('mac', 'original', macEnd);
  let copy = copied(apart, { bytes: new Uint8Array(recordBytes).fill(1), at: start });
  assert.deepEqual(copy.lines(), [
    `Copied: 1 of the ${count} map records in data.bin changed: record 1.`,
    'data.bin has changed. Save it to keep the change.',
    '[Save data.bin]',
  ]);
  copy = copied(apart, { bytes: new Uint8Array(recordBytes).fill(count), at: start + (count - 1) * recordBytes });
  assert.equal(
    copy.lines()[0],
    `Copied: 1 of the ${count} map records in data.bin changed: record ${count}.`,
    'the last record, at the file’s end',
  );
  copy = copied(inStep, { bytes: new Uint8Array(recordBytes).fill(1), at: start });
  assert.deepEqual(copy.lines(), [
    `Copied: the two files were already in step, so none of the ${count} map records in data.bin changed.`,
    'data.bin holds the bytes it had when you added it, so there is nothing to save.',
  ]);
  const spare = file('mac', 'original', macEnd + 10);
  copy = copied(spare, { bytes: new Uint8Array(10), at: macEnd });
  assert.match(
    copy.lines()[0],
    /^Copied: none of the 95 map records in data\.bin changed, the two files were already in step/,
  );
  copy = copied(inStep, null, { said: 'The Mac file is too short.' });
  assert.deepEqual(
    copy.lines(),
    ['The copy changed nothing. The tool said:', '> The Mac file is too short.'],
    'the tool’s own words',
  );
  copy = copied(inStep, null, { state: 'ended' });
  assert.deepEqual(copy.lines(), ['The session ended: see the console.']);
  copy = copied(inStep, null, { state: 'waiting' });
  assert.deepEqual(copy.lines(), ['The tool is waiting for an answer: see the console.']);
});

test('a file added in place of the copy’s destination, holding what the copy left or not', () => {
  const start = tableOf(layout, 'mac').start;
  const mac = file('mac', 'original', tableEnd('mac'), (i) => (i === 0 ? 0 : i + 1));
  const saved = (own) => [{ name: own }, ' was saved.'];
  const cases = [
    [
      'the very bytes the copy left',
      (copy) => copy.account.named(MAC).bytes.slice(),
      [
        `Copied: 1 of the ${count} map records in data.bin changed: record 1.`,
        'The data.bin you added since holds what the copy left.',
        'data.bin holds the bytes it had when you added it, so there is nothing to save.',
        'data.bin was saved.',
      ],
    ],
    [
      'the bytes before the copy',
      () => mac.slice(),
      ["Copied into data.bin, but data.bin was replaced since by the file you added: the copy's change went with it."],
    ],
  ];
  for (const [what, bytes, expected] of cases) {
    const copy = copied(mac.slice(), { bytes: new Uint8Array(recordBytes).fill(1), at: start }, { outcome: saved });
    copy.account.put(MAC, bytes(copy));
    assert.deepEqual(copy.lines(), expected, what);
  }
});

test('a slot holds one file, notes what it was given, and forgets its note at a new session', () => {
  const account = folderOf(new Uint8Array(10), new Uint8Array(20));
  const slots = new Slots();
  const entry = (name) => ({ file: { name } });
  slots.adding('pc', [entry(PC)]);
  assert.equal(slots.beingRead(account), PC, 'a slot given one file shows it as being read');
  assert.deepEqual(slots.shows(account, 'pc'), { reading: PC });
  assert.deepEqual(slots.given(account, 'pc', [entry(PC)], ['']), []);
  assert.equal(slots.beingRead(account), null);
  assert.deepEqual(slots.shows(account, 'pc'), { own: PC, size: 10 });
  assert.equal(slots.shows(account, 'mac'), null, 'the other slot is empty still');
  const note = slots.given(
    account,
    'pc',
    [entry(MAC), entry('more.bin'), entry('third.bin')],
    ['', '', [{ name: 'third.bin' }, ' could not be read.']],
  );
  assert.equal(
    textOf(note),
    "This slot takes one file: 2 of the 3 files given to it went into the tool's folder, and the slot keeps game.exe. third.bin could not be read.",
  );
  assert.equal(slots.own('pc'), PC, 'given several, it keeps what it held');
  assert.equal(
    textOf(slots.given(account, 'pc', [entry(MAC), entry('more.bin')], ['', ''])),
    "This slot takes one file: the 2 files given to it went into the tool's folder, and the slot keeps game.exe.",
  );
  assert.equal(
    textOf(slots.given(account, 'mac', [entry(MAC)], ['kept'])),
    "data.bin was not added: the tool's folder keeps the file it had.",
  );
  assert.equal(slots.own('mac'), null);
  assert.notEqual(textOf(slots.note('mac')), '');
  slots.newSession();
  assert.deepEqual([slots.note('pc'), slots.note('mac')], [[], []], 'a new session starts with no notes');
});

test('a copy that changes nothing after a change made at the console offers that change without saying it made one', () => {
  const account = folderOf(file('pc', 'original', 700000), file('mac', 'original', tableEnd('mac')));
  const start = tableOf(layout, 'mac').start;
  const record = new Uint8Array(recordBytes).fill(0x55);
  toolWrites(account, MAC, record, start); // a copy typed at the console
  const result = new CopyResult(layout, account);
  result.begin(choice('pc-to-mac', 'original'));
  toolWrites(account, MAC, record, start); // the same bytes again
  assert.ok(result.finish('menu', ''));
  const lines = result.lines(() => []).map((item) => (item.save ? `[Save ${item.save}]` : textOf(item.line)));
  assert.deepEqual(lines, [
    `Copied: the two files were already in step, so none of the ${count} map records in data.bin changed.`,
    'data.bin holds a change made before this copy, not saved yet. Save it to keep it.',
    '[Save data.bin]',
  ]);
});

test('a slot given a file and a folder takes the file, and tells of the folder', () => {
  const account = folderOf(new Uint8Array(10), new Uint8Array(20));
  const slots = new Slots();
  const given = [{ file: { name: 'maps' }, isFolder: true }, { file: { name: MAC } }];
  slots.adding('mac', given, account);
  assert.deepEqual(slots.shows(account, 'mac'), { reading: MAC }, 'the one file is being read into it');
  const note = slots.given(account, 'mac', given, [[{ name: 'maps' }, ' is a folder.'], '']);
  assert.equal(slots.own('mac'), MAC);
  assert.equal(textOf(note), 'maps is a folder.');
});

test('two files of one name for the two slots are told as such, with what to do', () => {
  const same = 'same.bin';
  const setUp = () => {
    const account = new FolderAccount();
    account.put(same, new Uint8Array(10).fill(1));
    const slots = new Slots();
    slots.adding('pc', [{ file: { name: same } }], account);
    slots.given(account, 'pc', [{ file: { name: same } }], ['']);
    slots.adding('mac', [{ file: { name: same } }], account);
    return { account, slots };
  };
  // Replaced, as the person allowed: the PC slot's file went.
  let { account, slots } = setUp();
  account.put(same, new Uint8Array(20).fill(2));
  let note = slots.given(account, 'mac', [{ file: { name: same } }], ['']);
  assert.deepEqual([slots.own('pc'), slots.own('mac')], [null, same], 'the PC slot no longer shows the Mac file');
  assert.equal(
    textOf(note),
    "same.bin replaced the file of that name in the PC file slot, as the tool's folder holds one file of a name. " +
      'To copy between the two, rename one of them and add it again.',
  );
  // Kept, as the person chose.
  ({ account, slots } = setUp());
  note = slots.given(account, 'mac', [{ file: { name: same } }], ['kept']);
  assert.deepEqual([slots.own('pc'), slots.own('mac')], [same, null]);
  assert.equal(
    textOf(note),
    "same.bin was not added: the tool's folder holds one file of a name, and the PC file slot holds another " +
      'same.bin. To copy between the two, rename one of them and add it again.',
  );
  // The very same file: both slots hold it, as Copy's reason says.
  ({ account, slots } = setUp());
  note = slots.given(account, 'mac', [{ file: { name: same } }], ['']);
  assert.deepEqual([slots.own('pc'), slots.own('mac'), note], [same, same, []]);
});
