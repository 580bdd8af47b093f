// The page's pieces that need no page, run by Node.js's own test runner:
// the names the tool can take, the size text and the hash. The page's
// script is loaded as the page loads it, a classic script.
//
// node --test tests/web/file-facts.test.mjs

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import test from 'node:test';
import vm from 'node:vm';

const source = new URL('../../web/file-facts.js', import.meta.url);
const context = vm.createContext({ TextEncoder });
vm.runInContext(readFileSync(source, 'utf8'), context, { filename: source.pathname });
const { typeable, folderNameFor, sizeText, hashOf, NAME_BYTES } = vm.runInContext('fileFacts', context);

const bytes = (text) => Buffer.byteLength(text);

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
  ];
  for (const [name, expected, why = ''] of cases) {
    assert.equal(typeable(name), expected, `${JSON.stringify(name)} (${bytes(name)} bytes) ${why}`);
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
  assert.ok(bytes(long) <= NAME_BYTES);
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

test('the hash tells every change within a word, at every offset, and a change of length', () => {
  const base = new Uint8Array(1001);
  for (let i = 0; i < base.length; i++) {
    base[i] = (i * 7919) & 0xff;
  }
  const original = hashOf(base);
  assert.equal(hashOf(base.slice()), original, 'the same bytes hash the same');
  const seen = new Set([original]);
  for (let i = 0; i < base.length; i++) {
    for (const flip of [0x01, 0x80, 0xff]) {
      const changed = base.slice();
      changed[i] ^= flip;
      const hash = hashOf(changed);
      assert.notEqual(hash, original, `byte ${i} changed by 0x${flip.toString(16)}`);
      seen.add(hash);
    }
  }
  assert.equal(seen.size, 1 + base.length * 3, 'no two of the changed files share a hash');
  assert.notEqual(hashOf(base.subarray(0, 1000)), original, 'one byte shorter');
  assert.notEqual(hashOf(new Uint8Array(1002)), hashOf(new Uint8Array(1001)), 'zeros of two lengths');
});

test('the hash of bytes that do not start on a word is the hash of the same bytes that do', () => {
  const buffer = new Uint8Array(4099);
  for (let i = 0; i < buffer.length; i++) {
    buffer[i] = (i * 31 + 7) & 0xff;
  }
  for (const offset of [1, 2, 3]) {
    const unaligned = buffer.subarray(offset, offset + 4000);
    assert.equal(hashOf(unaligned), hashOf(unaligned.slice()), `starting at byte ${offset} of its buffer`);
  }
});
