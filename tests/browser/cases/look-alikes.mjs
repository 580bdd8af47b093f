// What looks like something else: a name with a mark that turns the text
// after it, a name browsers save under another, and a file of other bytes
// under the hash of the copy's result.

import path from 'node:path';
import {
  DATA,
  GAME,
  SIZE_LIMIT,
  check,
  checkSaved,
  checkText,
  fixtureOf,
  guidedCopy,
  linuxRun,
  openPage,
  options,
  savedFile,
  slotShows,
  waitFor,
  withRecordsOf,
} from '../harness.mjs';
import { ANSWER_QUESTIONS, ASKED, DROP, DROP_UNREAD, PAGE_STATE } from '../in-page.mjs';
import { collidingWords, wordHash } from '../../web/old-hash.mjs';

// The two functions that run in the page: its globals, not Node.js's.
/* global document, NodeFilter, DataTransfer, DragEvent */

/// For each element `selector` names that shows `name`: whether the words
/// after the name read on from its right, left to right, as `[what, the
/// element's text]` for each that does not. Only its own text crosses into
/// the page.
const TURNED_AFTER = (selector, name) => {
  const turned = [];
  for (const element of document.querySelectorAll(selector)) {
    const characters = [];
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let i = 0; i < node.data.length; i++) characters.push([node, i]);
    }
    const text = characters.map(([node, i]) => node.data[i]).join('');
    const at = text.indexOf(name);
    if (at < 0) continue;
    const box = (from, to) => {
      const range = document.createRange();
      range.setStart(...characters[from]);
      range.setEnd(characters[to - 1][0], characters[to - 1][1] + 1);
      return range.getBoundingClientRect();
    };
    const nameBox = box(at, at + name.length);
    const after = [];
    for (let i = at + name.length; i < characters.length && after.length < 6; i++) {
      const rect = box(i, i + 1);
      if (text[i].trim() !== '' && rect.width > 0) {
        if (after.length > 0 && Math.abs(rect.top - after[0].top) > 2) break;
        after.push(rect);
      }
    }
    if (after.length === 0) {
      turned.push(['no words after the name', text]);
    } else if (after[0].left < nameBox.right - 1) {
      turned.push([
        `the words after the name start ${Math.round(nameBox.right - after[0].left)} px left of its end`,
        text,
      ]);
    } else if (after.some((rect, i) => i > 0 && rect.left < after[i - 1].left)) {
      turned.push(['the words after the name read right to left', text]);
    }
  }
  return turned;
};

/// Drops `file` (a fixture, as DROP takes it) with `patches`, each
/// [at, bytes], written over its bytes, on the element `selector` names.
const DROP_PATCHED = (file, patches, selector) => {
  const bytes = fixtureOf(file);
  for (const [at, patch] of patches) bytes.set(patch, at);
  const transfer = new DataTransfer();
  transfer.items.add(new File([bytes], file.name));
  document
    .querySelector(selector)
    .dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
};

/// Two sets of the 8 bytes at word `word` of `bytes` that give it the same
/// wordHash, each as [where, bytes].
function sameHashPatches(bytes, word) {
  return collidingWords(bytes, word).map((pair) => {
    const patch = new DataView(new ArrayBuffer(8));
    pair.forEach((w, i) => patch.setUint32(i * 4, w, true));
    return [word * 4, Array.from(new Uint8Array(patch.buffer))];
  });
}

const withPatch = (bytes, [at, patch]) => {
  const made = Buffer.from(bytes);
  made.set(patch, at);
  return made;
};

const TURNED = 'data\u202enib.exe';

export const cases = [
  {
    name: 'TurnedNameTurnsNoWords',
    title:
      'a name with a right-to-left override turns none of the words around it, and goes in under a name without it',
    run: async (browser, urls) => {
      const mac = { ...DATA, name: TURNED };
      const linux = linuxRun([GAME, { ...DATA, name: 'data-nib.exe' }], ['1 game.exe data-nib.exe 1\n3\n']);
      await openPage(browser, urls.file);
      await browser.run(DROP, [GAME], '#pc-slot');
      await browser.run(DROP, [mac], '#mac-slot');
      let state = await waitFor(browser, (s) => slotShows(s.slots[1], TURNED), 'the Mac file in its slot');
      await browser.screenshot(path.join(options.out, `${options.browser}-look-alikes-turned-name.png`), true);
      check(
        state.folder.some((row) => row[0] === `data-nib.exe (your file ${TURNED})`),
        'the tool has it under a name without the mark',
        JSON.stringify(state.folder),
      );
      checkText(state.slots[1], `${TURNED} (in the tool's folder as data-nib.exe), 1,400,000 bytes`, 'the slot');
      state = await guidedCopy(browser, 'pc-to-mac', 'original');
      check(state.guided.includes('Copied: 95 of the 95 map records in'), 'the copy is made', state.guided);
      const turnedIn = async (places) => {
        for (const [selector, name] of places) {
          const turned = await browser.run(TURNED_AFTER, selector, name);
          check(
            turned.length === 0,
            `the words after the name in ${selector} read on from its right`,
            JSON.stringify(turned),
          );
        }
      };
      await turnedIn([
        ['#mac-slot-file', TURNED],
        ['#guided-result p', TURNED],
        ['#guided-result button', TURNED],
        ['#changes p', TURNED],
        ['#changes button', TURNED],
        ['#folder-files td', TURNED],
      ]);
      checkSaved(await savedFile(browser, TURNED, '#guided-result'), TURNED, linux.after['data-nib.exe']);
      state = await waitFor(browser, (s) => s.saveNote !== '', 'the note after the save');
      check(
        state.saveNote.includes(`your browser may have saved it as data_nib.exe.`),
        'the note names the name browsers save it under',
        state.saveNote,
      );
      await browser.run(DROP_UNREAD, 'big\u202enib.exe', SIZE_LIMIT + 1, '#pc-slot');
      await waitFor(browser, (s) => s.problems.length === 1, 'the file over the limit refused');
      await turnedIn([
        ['#save-note', TURNED],
        ['#guided-result p', TURNED],
        ['#file-problems p', 'big\u202enib.exe'],
        ['#pc-slot-note', 'big\u202enib.exe'],
      ]);
    },
  },
  {
    name: 'SaveNamesTheNameSavedUnder',
    title: 'after a save of a name browsers change, the note says under which name the file may be',
    run: async (browser, urls) => {
      const note = (own, more) =>
        `${own} was handed to your browser's downloads. Put it in place of the game's own ${own}, ` +
        `and keep the old one until the game runs right with it. Where your downloads already hold a file ` +
        `named ${own}, your browser may save this one as ${own.replace('.bin', ' (1).bin')} or ` +
        `${own.replace('.bin', '(1).bin')}: take the newest. ${more}`;
      await openPage(browser, urls.file);
      await browser.run(DROP, [GAME], '#pc-slot');
      for (const [own, more] of [
        ['.data.bin', 'Browsers change a name like .data.bin: your browser may have saved it as data.bin.'],
        [
          'con.bin',
          'Windows keeps the name con.bin for a device: a browser on Windows saves it under another, such as _con.bin.',
        ],
      ]) {
        await browser.run(DROP, [{ ...DATA, name: own }], '#mac-slot');
        await waitFor(
          browser,
          (s) => slotShows(s.slots[0], GAME.name) && slotShows(s.slots[1], own),
          `${own} in its slot`,
        );
        await guidedCopy(browser, 'pc-to-mac', 'original');
        const saved = await savedFile(browser, own, '#guided-result');
        check(saved !== null && saved.name === own, `${own} is handed to the browser under its own name`);
        const state = await waitFor(browser, (s) => s.guided.includes('handed'), `the note after the save of ${own}`);
        check(state.guided.endsWith(note(own, more)), `the words beside Copy after the save of ${own}`, state.guided);
        check(state.saveNote.includes(note(own, more)), `the save note after the save of ${own}`, state.saveNote);
      }
    },
  },
  {
    name: 'OtherBytesOfTheResultsHash',
    title:
      "a file of other bytes with the hash of the copy's result, added in its place, took the copy's change with it",
    run: async (browser, urls) => {
      const linux = linuxRun([GAME, DATA], ['1 game.exe data.bin 1\n3\n']);
      const result = linux.after['data.bin'];
      const copied = withRecordsOf(DATA, 'mac', GAME, 'original', [...Array(95).keys()]);
      check(Buffer.from(fixtureOf(copied)).equals(result), "the fixture of the copy's result is the Linux tool's");
      // Outside the tables: the copy leaves them as they are.
      const [left, other] = sameHashPatches(result, 25);
      check(
        wordHash(withPatch(result, left)) === wordHash(withPatch(result, other)) &&
          !withPatch(result, left).equals(withPatch(result, other)),
        'two files of one hash and other bytes',
      );
      await openPage(browser, urls.file);
      await browser.run(ANSWER_QUESTIONS, true);
      await browser.run(DROP, [GAME], '#pc-slot');
      await browser.run(DROP_PATCHED, DATA, [left], '#mac-slot');
      await waitFor(browser, (s) => slotShows(s.slots[1], DATA.name), 'data.bin in its slot');
      let state = await guidedCopy(browser, 'pc-to-mac', 'original');
      checkText(state.guided.split('.')[0], 'Copied: 95 of the 95 map records in data', 'the copy is made');
      await browser.run(DROP_PATCHED, copied, [other], 'body');
      state = await waitFor(browser, (s) => s.guided.includes('you added'), 'the replace');
      const asked = await browser.run(ASKED);
      check(
        asked.length === 1 && asked[0].startsWith('data.bin has changed and is not saved.'),
        'the replace asks first',
        JSON.stringify(asked),
      );
      state = await browser.run(PAGE_STATE);
      checkText(
        state.guided,
        "Copied into data.bin, but data.bin was replaced since by the file you added: the copy's change went with it.",
        'the words beside Copy',
      );
      check(
        state.offered.length === 0 && state.guidedOffered.length === 0,
        'nothing is offered for saving',
        state.offered,
      );
    },
  },
];
