// The save area's words without a page (web/save-area.js): the list of
// changed files with the Saves it offers, the live note's changes and each
// save's outcome while the file is as it was saved, from the folder's
// account of its files.
//
// node --test tests/web/save-area.test.mjs

import assert from 'node:assert/strict';
import test from 'node:test';
import { FolderAccount } from '../../web/folder-account.js';
import { textOf } from '../../web/message.js';
import { SaveArea, refusedWords, savedWords } from '../../web/save-area.js';

// A folder of `names`, each of 100 bytes, and the tool's write of a byte
// into `own`, as web/tool-run.js makes it, after which the tool waits.
function folderOf(...names) {
  const account = new FolderAccount();
  for (const name of names) account.put(name, new Uint8Array(100));
  return account;
}
function toolWrites(account, own, value = 1) {
  const name = account.folderName(own);
  const content = account.named(name);
  account.written(name);
  content.bytes[10] = value;
  account.lookAtWrites();
}
const listed = (area) => {
  const { words, offered } = area.list();
  return [textOf(words), offered];
};

test('the list names the changed files and offers a Save for each not saved as it is', () => {
  const account = folderOf('game.exe', 'data.bin', 'other.bin');
  const area = new SaveArea(account);
  assert.deepEqual(listed(area), ['No file has changed yet.', []]);
  toolWrites(account, 'data.bin');
  assert.deepEqual(listed(area), [
    'data.bin has changed. Save it under its own name to keep the change:',
    ['data.bin'],
  ]);
  toolWrites(account, 'game.exe');
  assert.deepEqual(listed(area), [
    'data.bin, game.exe have changed. Save each under its own name to keep the changes:',
    ['data.bin', 'game.exe'],
  ]);
  const { key } = area.list();
  account.markSaved('data.bin', account.bytes('data.bin'));
  assert.deepEqual(listed(area), [
    'game.exe has changed. Save it under its own name to keep the change:',
    ['game.exe'],
  ]);
  assert.notEqual(area.list().key, key, 'drawn anew once a file is saved');
  account.markSaved('game.exe', account.bytes('game.exe'));
  assert.deepEqual(listed(area), ["data.bin, game.exe have changed and were handed to your browser's downloads.", []]);
  toolWrites(account, 'game.exe', 0);
  assert.deepEqual(
    listed(area),
    ["data.bin has changed and was handed to your browser's downloads.", []],
    'written back to its bytes as added',
  );
});

test('the note tells of a change only where asked to and only once, and of a save while the file is as saved', () => {
  const account = folderOf('game.exe', 'data.bin');
  const area = new SaveArea(account);
  toolWrites(account, 'data.bin');
  area.look(false);
  assert.equal(textOf(area.note()), '', 'another part told of the change');
  toolWrites(account, 'game.exe');
  area.look(true);
  assert.equal(textOf(area.note()), 'game.exe has changed: keep the change with its Save button.');
  area.look(true);
  assert.equal(textOf(area.note()), 'game.exe has changed: keep the change with its Save button.', 'told still');
  toolWrites(account, 'data.bin', 2);
  area.look(true);
  assert.equal(textOf(area.note()), 'game.exe has changed: keep the change with its Save button.', 'no new change');
  const version = account.version('game.exe');
  account.markSaved('game.exe', account.bytes('game.exe'));
  area.saved('game.exe', version, savedWords(account, 'game.exe'));
  assert.match(textOf(area.note()), /^game\.exe was handed to your browser's downloads\. Put it in place/);
  assert.doesNotMatch(textOf(area.note()), /keep the change/, 'a saved change is not told of as unsaved');
  toolWrites(account, 'game.exe', 3);
  area.look(false);
  assert.equal(
    textOf(area.note()),
    'game.exe has changed: keep the change with its Save button.',
    'the save was of the bytes before: the change is unsaved again',
  );
  assert.deepEqual(area.outcome('game.exe'), []);
});

test('a save tells where a browser puts a name it changes, and why it failed', () => {
  const account = folderOf('con.txt', 'name.');
  const cases = [
    [
      'con.txt',
      'Windows keeps the name con.txt for a device: a browser on Windows saves it under another, such as _con.txt.',
    ],
    ['name.', 'Browsers change a name like name.: your browser may have saved it as name.'],
  ];
  for (const [own, words] of cases) {
    const told = textOf(savedWords(account, own));
    assert.ok(told.startsWith(`${own} was handed to your browser's downloads.`), told);
    assert.ok(told.endsWith(` ${words}`), told);
  }
  assert.equal(
    textOf(refusedWords(account, 'con.txt', 'NotReadableError')),
    'con.txt could not be saved: the browser refused (NotReadableError). Nothing was lost: it is still here, try again.',
  );
});

test('a save tells the name it was offered under where its own is too long, and the numbered names', () => {
  const long = 'M'.repeat(246) + '.bin';
  const account = folderOf('game.exe', long);
  const short = 'M'.repeat(240) + '.bin';
  const told = textOf(savedWords(account, long));
  assert.ok(
    told.includes(
      `was handed to your browser's downloads as ${short}, its name shortened: browsers save no name longer than ` +
        `244 bytes. Give it back its own name as you put it in place of the game's own ${long},`,
    ),
    told,
  );
  assert.ok(
    told.endsWith(
      `Where your downloads already hold a file named ${short}, your browser may save this one as ` +
        `${'M'.repeat(240)} (1).bin or ${'M'.repeat(240)}(1).bin: take the newest.`,
    ),
    told,
  );
  assert.ok(
    textOf(savedWords(account, 'game.exe')).includes(
      'Where your downloads already hold a file named game.exe, your browser may save this one as game (1).exe or ' +
        'game(1).exe: take the newest.',
    ),
  );
});
