// The name a file is offered to the browser's downloads under.
//
// node --test tests/web/download-name.test.mjs

import assert from 'node:assert/strict';
import test from 'node:test';
import { downloadName, numberedNames } from '../../web/download-name.js';

const bytes = (text) => Buffer.byteLength(text);

test('a name Chromium would cancel is shortened to 244 bytes, its ending kept', () => {
  const cases = [
    ['game.exe', 'game.exe', false],
    ['a'.repeat(240) + '.exe', 'a'.repeat(240) + '.exe', false, '244 bytes saves as it is'],
    ['a'.repeat(241) + '.exe', 'a'.repeat(240) + '.exe', true, '245 bytes'],
    ['a'.repeat(251) + '.exe', 'a'.repeat(240) + '.exe', true, '255 bytes'],
    [
      'ü'.repeat(121) + '.exe',
      'ü'.repeat(120) + '.exe',
      true,
      '246 bytes of two-byte letters: 244, cut between letters',
    ],
    ['ü'.repeat(120) + 'a.exe', 'ü'.repeat(120) + '.exe', true, '245 bytes: the one-byte letter goes'],
    ['😀'.repeat(61) + '.bin', '😀'.repeat(60) + '.bin', true, 'four-byte letters, two UTF-16 units each'],
    ['a'.repeat(250), 'a'.repeat(244), true, 'no ending'],
    ['a.' + 'b'.repeat(248), 'a.' + 'b'.repeat(242), true, 'an ending too long to be one'],
  ];
  for (const [own, name, shortened, why = ''] of cases) {
    const given = downloadName(own);
    assert.deepEqual(given, { name, shortened }, `${bytes(own)} bytes ${why}`);
    assert.ok(bytes(given.name) <= 244, `${why}: ${bytes(given.name)} bytes`);
    // No lone surrogate (isWellFormed(), which Node.js 18, Debian 12's, lacks).
    assert.ok(!given.name.includes('\ufffd') && !/\p{Cs}/u.test(given.name), `${why}: whole characters`);
  }
});

test('the names a browser numbers a download under where the downloads hold its name', () => {
  assert.deepEqual(numberedNames('game.exe'), ['game (1).exe', 'game(1).exe']);
  assert.deepEqual(numberedNames('data.tar.gz'), ['data.tar (1).gz', 'data.tar(1).gz']);
  assert.deepEqual(numberedNames('README'), ['README (1)', 'README(1)']);
  assert.deepEqual(numberedNames('.hidden'), ['.hidden (1)', '.hidden(1)']);
});
