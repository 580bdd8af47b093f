// The page's pieces that need no page, run by Node.js's own test runner:
// the names the tool can take, the size text, the sameness of bytes, the
// names browsers save under, and the folder's account of its files, with
// the few elements the folder draws its list in stood in for. Each imports
// the very module the page bundles.
//
// node --test tests/web/file-facts.test.mjs

import assert from 'node:assert/strict';
import test from 'node:test';
import { typeable, folderNameFor, sizeText, sameBytes, savedNames, NAME_BYTES } from '../../web/file-facts.js';
import { asked, textOf } from '../../web/message.js';
import { collidingWords, wordHash } from './old-hash.mjs';

const byteCount = (text) => Buffer.byteLength(text);

test('the names the tool takes as they are, and those it cannot', () => {
  const cases = [
    ['game.exe', true],
    ['a'.repeat(31), true, 'one word of 31 bytes'],
    ['a'.repeat(32), false, 'one byte too many'],
    ['ü'.repeat(15) + 'a', true, '31 bytes of which 30 in two-byte letters'],
    ['ü'.repeat(16), false, '32 bytes in 16 letters'],
    ['Mac Data.bin', false, 'a blank ends a word at the prompts'],
    ['tab\there', false],
    ['line\nend', false],
    ['a/b', false, 'a slash is no name of a file in the folder'],
    ['', false],
    ['.', false],
    ['..', false],
    ['...', true],
    ['data\u202enib.exe', false, 'a right-to-left override turns the text after it'],
    ...[
      '\u202a',
      '\u202b',
      '\u202c',
      '\u202d',
      '\u2066',
      '\u2067',
      '\u2068',
      '\u2069',
      '\u200e',
      '\u200f',
      '\u061c',
    ].map((mark) => [`a${mark}b.bin`, false, `U+${mark.codePointAt(0).toString(16).toUpperCase()} turns the text`]),
  ];
  for (const [name, expected, why = ''] of cases) {
    assert.equal(typeable(name), expected, `${JSON.stringify(name)} (${byteCount(name)} bytes) ${why}`);
  }
});

test('the name a file goes into the folder under', () => {
  const none = () => false;
  const cases = [
    ['game.exe', 'game.exe', 'its own, where the tool takes it'],
    ['jeu-e\u0301.exe', 'jeu-\u00e9.exe', 'composed, as keyboards type it'],
    ['Mac Data u\u0308.bin', 'Mac-Data-\u00fc.bin', 'blanks become one dash each run'],
    ['a  /\tb.exe', 'a-b.exe', 'a run of what ends a word becomes one dash'],
    ['.. x', '-x', 'a made name starts with no dot'],
    ['..', 'file', 'nothing left makes "file"'],
    ['   ', '-', 'blanks alone make a dash'],
    ['x'.repeat(40) + '.bin', 'x'.repeat(27) + '.bin', 'cut to 31 bytes, keeping the ending'],
    ['ü'.repeat(20) + '.bin', 'ü'.repeat(13) + '.bin', 'cut between letters, not inside one'],
    ['x'.repeat(40) + '.verylongending', 'x'.repeat(31), 'an ending over 8 bytes is cut as the rest'],
    ['data\u202enib.exe', 'data-nib.exe', 'a mark that turns the text becomes a dash'],
    ['\u2067x\u2069\u200f.bin', '-x-.bin', 'a run of them one dash'],
  ];
  for (const [own, expected, why] of cases) {
    const name = folderNameFor(own, none);
    assert.equal(name, expected, `${JSON.stringify(own)}: ${why}`);
    assert.ok(typeable(name), `${JSON.stringify(name)} is a name the tool takes`);
  }
});

test('a name another file has is not given twice', () => {
  const taken = new Set(['game.exe', 'a-b.exe', 'a-b-2.exe', 'x'.repeat(27) + '.bin']);
  const isTaken = (name) => taken.has(name);
  assert.equal(folderNameFor('game.exe', isTaken), 'game-2.exe');
  assert.equal(folderNameFor('a b.exe', isTaken), 'a-b-3.exe');
  const long = folderNameFor('x'.repeat(40) + '.bin', isTaken);
  assert.equal(long, 'x'.repeat(25) + '-2.bin', 'the mark fits within the 31 bytes');
  assert.ok(byteCount(long) <= NAME_BYTES);
});

test('sizes are written with a comma every three digits', () => {
  const cases = [
    [0, '0'],
    [999, '999'],
    [1000, '1,000'],
    [700000, '700,000'],
    [1355963, '1,355,963'],
    [268435456, '268,435,456'],
  ];
  for (const [size, expected] of cases) {
    assert.equal(sizeText(size), expected);
  }
});

test('bytes are the same only where each is: every change, at every offset, and a change of length', () => {
  const base = new Uint8Array(1001);
  for (let i = 0; i < base.length; i++) {
    base[i] = (i * 7919) & 0xff;
  }
  assert.ok(sameBytes(base, base.slice()), 'the same bytes are the same');
  for (let i = 0; i < base.length; i++) {
    for (const flip of [0x01, 0x80, 0xff]) {
      const changed = base.slice();
      changed[i] ^= flip;
      assert.ok(!sameBytes(changed, base), `byte ${i} changed by 0x${flip.toString(16)}`);
    }
  }
  assert.ok(!sameBytes(base.subarray(0, 1000), base), 'one byte shorter');
  assert.ok(!sameBytes(new Uint8Array(1002), new Uint8Array(1001)), 'zeros of two lengths');
});

test('bytes that do not start on a word compare as the same bytes that do', () => {
  const buffer = new Uint8Array(4099);
  for (let i = 0; i < buffer.length; i++) {
    buffer[i] = (i * 31 + 7) & 0xff;
  }
  for (const offset of [1, 2, 3]) {
    const unaligned = buffer.subarray(offset, offset + 4000);
    assert.ok(sameBytes(unaligned, unaligned.slice()), `starting at byte ${offset} of its buffer`);
    const changed = unaligned.slice();
    changed[3999] ^= 1;
    assert.ok(!sameBytes(unaligned, changed), `its last byte changed, starting at byte ${offset}`);
    assert.ok(!sameBytes(changed, unaligned), 'and the other way round');
  }
});

/// Two files that differ in the words `word` and `word + 1` of `bytes`
/// alone and have the same wordHash.
export function sameHash(bytes, word) {
  return collidingWords(bytes, word).map(([x, y]) => {
    const made = bytes.slice();
    const view = new DataView(made.buffer);
    view.setUint32(word * 4, x, true);
    view.setUint32(word * 4 + 4, y, true);
    return made;
  });
}

const filled = (size, seed) => {
  const bytes = new Uint8Array(size);
  let x = seed;
  for (let i = 0; i < size; i++) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
};

test('two files of one hash are made by solving for their bytes, and their bytes differ', () => {
  const [one, other] = sameHash(filled(100003, 1), 5000);
  assert.equal(wordHash(one), wordHash(other), 'the same hash');
  assert.ok(!sameBytes(one, other), 'other bytes');
});

test('the names browsers save a file under where they change its own', () => {
  // As Chromium and Firefox saved a download of each name on Linux.
  const cases = [
    ['game.exe', [], null],
    ['Mac Data.bin', [], null, 'a blank inside is kept'],
    ['.hidden', ['hidden'], null, 'a leading dot is dropped'],
    ['..hidden.bin', ['hidden.bin'], null],
    ['trailing.', ['trailing'], null, 'a trailing dot is dropped'],
    ['x.exe..', ['x.exe'], null],
    [' leading', ['_leading', 'leading'], null, 'Chromium makes a leading blank "_", Firefox drops it'],
    ['trailing ', ['trailing_', 'trailing'], null],
    ['x. ', ['x._', 'x'], null],
    ['..\\evil.bat', ['_evil.bat'], null, 'a path separator becomes "_", then the leading dots go'],
    ['a\\b.bin', ['a_b.bin'], null],
    ['a:b|c*?.bin', ['a_b_c__.bin'], null, 'what Windows forbids becomes "_"'],
    ['a%2fb', ['a_2fb'], null, 'Firefox makes "%" "_"'],
    ['data\u202enib.exe', ['data_nib.exe'], null, 'a mark that turns the text becomes "_"'],
    ['con.txt', [], '_con.txt', 'Windows reserves CON, with any ending'],
    ['NUL', [], '_NUL'],
    ['com1.bin', [], '_com1.bin'],
    ['lpt9', [], '_lpt9'],
    ['console.txt', [], null, 'a longer name starting so is not reserved'],
    ['com0.bin', [], null],
    ['.con.txt', ['con.txt'], null, 'the reserved name comes only after the dot goes'],
  ];
  for (const [name, elsewhere, windows, why = ''] of cases) {
    const saved = savedNames(name);
    assert.deepEqual(
      { elsewhere: [...saved.elsewhere], windows: saved.windows },
      { elsewhere, windows },
      `${JSON.stringify(name)} ${why}`,
    );
  }
});

// The folder (web/folder.js) imported afresh, with the elements it draws in
// stood in for, the browser's question answered by `answer`.
let imported = 0;
async function freshFolder() {
  class Element {
    constructor(tagName) {
      this.tagName = tagName.toUpperCase();
      this.childNodes = [];
      this.hidden = false;
    }
    get textContent() {
      return this.childNodes.map((node) => (typeof node === 'string' ? node : node.textContent)).join('');
    }
    set textContent(text) {
      this.childNodes = text === '' ? [] : [String(text)];
    }
    append(...nodes) {
      this.childNodes.push(...nodes);
    }
    appendChild(node) {
      this.childNodes.push(node);
      return node;
    }
    replaceChildren(...nodes) {
      this.childNodes = nodes;
    }
  }
  const elements = new Map();
  const page = {
    asked: [],
    answer: false,
    element: (id) => elements.get(id) || elements.set(id, new Element('div')).get(id),
  };
  const document = { getElementById: page.element, createElement: (tag) => new Element(tag) };
  const window = {
    confirm: (question) => {
      page.asked.push(question);
      return page.answer;
    },
  };
  Object.assign(globalThis, { document, window });
  const folder = await import(new URL(`../../web/folder.js?fresh=${++imported}`, import.meta.url));
  page.folder = folder;
  page.account = folder.account;
  return page;
}

// A file as the browser gives it: its bytes read when asked, once `ready`
// is settled.
const fileOf = (name, bytes, ready = null) => ({
  file: {
    name,
    size: bytes.length,
    arrayBuffer: async () => {
      await ready;
      return bytes.slice().buffer;
    },
  },
  isFolder: false,
});

const addFiles = (page, ...files) => page.folder.add(files, () => {});

// The tool writes `bytes` at `at` of the file `name` of its folder, as
// web/tool-run.js does, then waits.
function toolWrites(page, name, bytes, at = 0) {
  const content = page.account.named(name);
  page.account.written(name);
  if (at + bytes.length > content.bytes.length) {
    const grown = new Uint8Array(at + bytes.length);
    grown.set(content.bytes.subarray(0, content.size));
    content.bytes = grown;
  }
  content.bytes.set(bytes, at);
  content.size = Math.max(content.size, at + bytes.length);
  page.folder.lookAtWrites();
}

const text = (bytes) => JSON.stringify(Array.from(bytes.subarray(0, 8)));

test('a file of the same name and hash but other bytes is another file: adding it asks first', async () => {
  const [one, other] = sameHash(filled(140003, 2), 30000);
  const page = await freshFolder();
  await addFiles(page, fileOf('data.bin', one));
  assert.deepEqual([...(await addFiles(page, fileOf('data.bin', other)))], ['kept'], 'answered No, the file is kept');
  assert.equal(page.asked.length, 1, 'the folder asks before it replaces data.bin with other bytes');
  assert.match(page.asked[0], /^Another file named data\.bin is already in the tool's folder/);
  assert.ok(sameBytes(page.account.bytes('data.bin'), one), 'data.bin holds its own bytes still');
  await addFiles(page, fileOf('data.bin', one.slice()));
  assert.equal(page.asked.length, 1, 'the very same bytes added again ask nothing');
});

test('a write that leaves other bytes of the hash the file had is a change, and is not saved', async () => {
  const [one, other] = sameHash(filled(140003, 3), 20000);
  const page = await freshFolder();
  await addFiles(page, fileOf('data.bin', one));
  toolWrites(page, 'data.bin', other.subarray(80000, 80008), 80000);
  assert.deepEqual([...page.account.changed()], ['data.bin'], 'data.bin has changed since it was added');
  assert.ok(page.account.anyUnsaved(), 'leaving would ask first');
  toolWrites(page, 'data.bin', one.subarray(80000, 80008), 80000);
  assert.deepEqual([...page.account.changed()], [], 'written back to the bytes added, nothing has changed');

  const [saved, later] = sameHash(filled(140003, 4), 100);
  toolWrites(page, 'data.bin', saved);
  page.account.markSaved('data.bin', page.account.bytes('data.bin'));
  assert.ok(page.account.isSaved('data.bin') && !page.account.anyUnsaved(), 'saved, nothing is unsaved');
  const version = page.account.version('data.bin');
  toolWrites(page, 'data.bin', later.subarray(400, 408), 400);
  assert.ok(!page.account.isSaved('data.bin'), 'written since to bytes of the hash it was saved with, it is not saved');
  assert.ok(page.account.anyUnsaved(), 'leaving asks first again');
  assert.notEqual(page.account.version('data.bin'), version, 'the save note is about the bytes before');
  page.asked.length = 0;
  await addFiles(page, fileOf('data.bin', saved));
  assert.equal(page.asked.length, 1, 'the bytes saved, added over the change, ask first');
});

test('the bytes last saved, added back once the tool wrote others, are the same file: nothing is asked', async () => {
  const page = await freshFolder();
  const added = filled(5000, 6);
  await addFiles(page, fileOf('data.bin', added));
  toolWrites(page, 'data.bin', new Uint8Array(16).fill(7), 100);
  const saved = page.account.bytes('data.bin');
  page.account.markSaved('data.bin', saved);
  toolWrites(page, 'data.bin', added.subarray(100, 116), 100);
  assert.deepEqual([...page.account.changed()], [], 'written back to the bytes added');
  assert.deepEqual([...(await addFiles(page, fileOf('data.bin', saved.slice())))], [''], 'the saved bytes come in');
  assert.deepEqual(page.asked, [], 'without a question');
  assert.ok(sameBytes(page.account.bytes('data.bin'), saved), 'data.bin holds them');
});

test('bytes the folder handed out stay as they were after the tool writes', async () => {
  const page = await freshFolder();
  const bytes = filled(5000, 5);
  await addFiles(page, fileOf('game.exe', bytes));
  const before = page.account.bytes('game.exe');
  toolWrites(page, 'game.exe', new Uint8Array(16).fill(7), 100);
  toolWrites(page, 'game.exe', new Uint8Array(16).fill(9), 6000);
  assert.ok(sameBytes(before, bytes), `the bytes handed out before the writes: ${text(before)}`);
  assert.equal(page.account.size('game.exe'), 6016, 'the file as the tool left it');
  assert.equal(page.account.bytes('game.exe')[100], 7);
});

test('the files together may hold 512 MiB: one more is refused before it is read, one replaced leaves its room', async () => {
  const MIB = 1024 * 1024;
  const page = await freshFolder();
  // A big file of zeros: the pages of a fresh buffer are not touched.
  const big = (name, size) => ({
    file: { name, size, arrayBuffer: async () => new ArrayBuffer(size) },
    isFolder: false,
  });
  let release;
  const held = new Promise((resolve) => {
    release = resolve;
  });
  const reading = addFiles(page, fileOf('first.bin', new Uint8Array(256 * MIB), held));
  assert.deepEqual([...(await addFiles(page, big('second.bin', 256 * MIB)))], [''], '512 MiB together are taken');
  const [refused] = await addFiles(page, fileOf('game.exe', new Uint8Array(700000)));
  assert.match(
    textOf(refused || ''),
    new RegExp(
      "^game\\.exe is not added: it has 700,000 bytes, and the files in the tool's folder may have " +
        'at most 512 MiB together, and those in it have 536,870,912 bytes\\.',
    ),
    'one more is refused, a file being read counted',
  );
  assert.match(page.element('file-problems').textContent, /game\.exe is not added/, 'told in the folder too');
  release();
  await reading;
  assert.ok(!page.account.has('game.exe'), 'game.exe was not added');
  page.answer = true;
  assert.deepEqual(
    [...(await addFiles(page, fileOf('first.bin', new Uint8Array(10))))],
    [''],
    'a file in place of one',
  );
  assert.deepEqual([...(await addFiles(page, fileOf('game.exe', new Uint8Array(700000))))], [''], 'then it fits');
});

test('a name with a mark that turns the text is shown isolated, beside the name made for it', async () => {
  const page = await freshFolder();
  await addFiles(page, fileOf('data\u202enib.exe', new Uint8Array(10)));
  assert.equal(page.account.folderName('data\u202enib.exe'), 'data-nib.exe');
  assert.equal(page.account.label('data\u202enib.exe'), "data\u202enib.exe (in the tool's folder as data-nib.exe)");
  const row = page.element('folder-files').childNodes[0];
  const [name, own] = row.childNodes[0].childNodes;
  assert.equal(name.tagName, 'BDI', 'the name in the list is isolated');
  assert.equal(own.textContent, ' (your file data\u202enib.exe)');
  assert.equal(own.childNodes[1].tagName, 'BDI', 'so is the own name beside it');
  assert.equal(
    asked(page.account.labelled('data\u202enib.exe')),
    "\u2068data\u202enib.exe\u2069 (in the tool's folder as data-nib.exe)",
    'in a question, between the marks that isolate it',
  );
});
