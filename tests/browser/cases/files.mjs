// The files given to the page: picked or dropped into its folder and its
// slots, the names the tool cannot take, the ones it refuses, the drag sign.

import { mkdirSync, mkdtempSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  DATA,
  GAME,
  NO_FILE_CHOOSER,
  SIZE_LIMIT,
  SIZE_LIMIT_TEXT,
  check,
  checkSaved,
  checkText,
  fillSlots,
  fixtureOf,
  guidedCopy,
  linuxRun,
  openPage,
  savedFile,
  skip,
  typeAnswers,
  waitFor,
  slotShows,
} from '../harness.mjs';
import {
  ANSWER_QUESTIONS,
  ASKED,
  DRAG,
  DROP,
  PAGE_STATE,
  PROBLEMS_ROLE,
  READ,
  SEEN,
  WATCH_READS,
} from '../in-page.mjs';

export const cases = [
  {
    name: 'AddFilesButton',
    title: 'files picked with the Add files button',
    skip: { webkit: NO_FILE_CHOOSER },
    run: async (browser, urls) => {
      if (!browser.pickFiles) {
        skip(NO_FILE_CHOOSER);
      }
      const input = '2 game.exe data.bin 2 3\n';
      const linux = linuxRun([GAME, DATA], [input]);
      const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-picked-'));
      try {
        for (const file of [GAME, DATA]) {
          writeFileSync(path.join(folder, file.name), fixtureOf(file));
        }
        await openPage(browser, urls.file);
        await browser.pickFiles(
          '#add-files',
          [GAME, DATA].map((file) => path.join(folder, file.name)),
        );
        // The page reads the files after the choice: they must stay till then.
        const state = await waitFor(browser, (s) => s.folder.length === 2, 'the picked files in the listing');
        check(
          JSON.stringify(state.folder) === '[["data.bin","1,400,000"],["game.exe","700,000"]]',
          'both files are listed with their sizes',
          JSON.stringify(state.folder),
        );
        // And one into the Mac file's slot, with its own button.
        await browser.pickFiles('#mac-slot .slot-button', [path.join(folder, DATA.name)]);
        const slotted = await waitFor(browser, (s) => slotShows(s.slots[1], DATA.name), 'the Mac slot filled');
        check(slotted.slots[1] === 'data.bin, 1,400,000 bytes', 'the Mac slot shows the picked file', slotted.slots[1]);
        check(slotted.folder.length === 2, 'the same file picked again is not listed twice');
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
      await browser.click('#answer');
      await typeAnswers(browser, [input.trim()]);
      const state = await waitFor(browser, (s) => s.ended, 'the end of the session');
      checkText(state.output, linux.outputs[0], 'the tool prints what the Linux tool prints');
      check(JSON.stringify(state.offered) === '["game.exe"]', 'only the PC file is offered', state.offered);
      checkSaved(await savedFile(browser, 'game.exe'), 'game.exe', linux.after['game.exe']);
    },
  },
  {
    name: 'NamesTheToolCannotTake',
    title: 'names the tool cannot take: a blank and a decomposed accent, copied and saved under their own names',
    run: async (browser, urls) => {
      const mac = { ...DATA, name: 'Mac Data u\u0308.bin' };
      const pc = { ...GAME, name: 'jeu-e\u0301.exe' };
      await openPage(browser, urls.file);
      let state = await fillSlots(browser, pc, mac);
      const macRow = state.folder.find((row) => row[0].includes('(your file Mac Data u\u0308.bin)'));
      check(
        macRow !== undefined,
        'the Mac file is listed under a short name beside its own',
        JSON.stringify(state.folder),
      );
      const short = macRow ? macRow[0].split(' (')[0] : '';
      check(
        /^[^\s/]+$/.test(short) && Buffer.byteLength(short) <= 31,
        'the short name is one word of at most 31 bytes',
        short,
      );
      check(
        state.folder.some((row) => row[0] === 'jeu-\u00e9.exe'),
        'the PC file is listed composed, as typed',
        JSON.stringify(state.folder),
      );
      const linux = linuxRun(
        [GAME, DATA],
        ['1 game.exe data.bin 1\n3\n', '1 game.exe data.bin 1\n2 game.exe data.bin 2\n3\n'],
      );
      state = await guidedCopy(browser, 'pc-to-mac', 'original');
      check(state.transcript.includes(`1 jeu-\u00e9.exe ${short} 1\n`), 'the short name is typed', short);
      checkSaved(await savedFile(browser, mac.name, '#guided-result'), mac.name, linux.after['data.bin']);
      // Typed by hand, as the listing shows it: composed, as keyboards type it.
      await browser.click('#answer');
      await typeAnswers(browser, [`2 jeu-\u00e9.exe ${short} 2`]);
      state = await waitFor(browser, (s) => s.offered.includes(pc.name), 'the PC file offered');
      checkSaved(await savedFile(browser, pc.name), pc.name, linux.after['game.exe']);
      const again = linuxRun([GAME, DATA], ['1 game.exe data.bin 1\n2 game.exe data.bin 2\n3\n']);
      await browser.click('#answer');
      await typeAnswers(browser, ['3']);
      state = await waitFor(browser, (s) => s.ended, 'the end of the session');
      checkText(
        state.output.replaceAll(short, 'data.bin').replaceAll('jeu-\u00e9.exe', 'game.exe'),
        again.outputs[0],
        'the tool prints what the Linux tool prints for the same answers',
      );
    },
  },
  {
    name: 'FolderAndHugeFileAmongGood',
    title: 'a folder and a file over 1 GiB among good files: each told, never read, the good files listed',
    skip: { webkit: NO_FILE_CHOOSER },
    run: async (browser, urls) => {
      if (!browser.pickFiles) {
        skip(NO_FILE_CHOOSER);
      }
      const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-bad-'));
      try {
        for (const file of [GAME, DATA]) {
          writeFileSync(path.join(folder, file.name), fixtureOf(file));
        }
        mkdirSync(path.join(folder, 'a folder'));
        const huge = path.join(folder, 'huge.bin');
        writeFileSync(huge, '');
        truncateSync(huge, 1024 * 1024 * 1024 + 1);
        await openPage(browser, urls.file);
        await browser.run(WATCH_READS);
        let given = [GAME.name, 'a folder', DATA.name];
        try {
          await browser.pickFiles(
            '#add-files',
            given.map((name) => path.join(folder, name)),
          );
        } catch (error) {
          console.log(`    this browser's driver cannot give a folder: ${error.message.split('\n')[0]}`);
          given = null;
        }
        if (given) {
          const state = await waitFor(
            browser,
            (s) => s.folder.length === 2 && s.problems.length === 1,
            'the good files listed and the folder told',
          );
          check(state.problems[0].startsWith('a folder '), 'the message names the folder', state.problems[0]);
        }
        await browser.pickFiles('#add-files', [path.join(folder, 'huge.bin'), path.join(folder, GAME.name)]);
        const state = await waitFor(
          browser,
          (s) =>
            s.problems.length === 1 &&
            s.problems[0].includes('huge.bin') &&
            s.folder.some((row) => row[0] === GAME.name),
          'the big file refused',
        );
        check(state.problems[0].includes(SIZE_LIMIT_TEXT), 'the message gives the limit', state.problems[0]);
        check(!state.folder.some((row) => row[0] === 'huge.bin'), 'the big file is not in the folder');
        const read = await browser.run(READ);
        check(!read.includes('huge.bin'), 'the big file is never read', read.join(', '));
        check((await browser.run(PROBLEMS_ROLE)) === 'alert', 'the messages are alerts');
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'SlotHoldsOneFile',
    title: 'a slot holds one file: several given to it all go into the folder, a different file of the same name asks',
    run: async (browser, urls) => {
      const other = { name: 'other.bin', size: 1000, seed: 14 };
      const anotherData = { name: DATA.name, size: 1300000, seed: 15 };
      await openPage(browser, urls.file);
      await browser.run(ANSWER_QUESTIONS, false);
      await browser.run(DROP, [GAME], '#pc-slot');
      await waitFor(browser, (s) => slotShows(s.slots[0], GAME.name), 'the PC slot filled');
      await browser.run(DROP, [DATA, other], '#pc-slot');
      let state = await waitFor(browser, (s) => s.folder.length === 3, 'all three files in the folder');
      checkText(state.slots[0], 'game.exe, 700,000 bytes', 'the PC slot keeps what it held');
      check(state.slotNotes[0].includes('takes one file'), 'the slot says it takes one file', state.slotNotes[0]);
      await browser.run(DROP, [anotherData], '#pc-slot');
      await waitFor(browser, (s) => s.slotNotes[0].includes('not added'), 'the slot telling what it kept');
      state = await browser.run(PAGE_STATE);
      const asked = await browser.run(ASKED);
      check(
        asked.length === 1 && asked[0].includes(DATA.name),
        'a different data.bin asks before it replaces the first',
        JSON.stringify(asked),
      );
      checkText(
        JSON.stringify(state.folder.find((row) => row[0] === DATA.name)),
        '["data.bin","1,400,000"]',
        'answered No, the first data.bin stays',
      );
      checkText(state.slots[0], 'game.exe, 700,000 bytes', 'answered No, the slot keeps what it held');
      await browser.run(ANSWER_QUESTIONS, true);
      await browser.run(DROP, [anotherData], '#pc-slot');
      state = await waitFor(browser, (s) => slotShows(s.slots[0], DATA.name), 'the PC slot taking the new data.bin');
      checkText(state.slots[0], 'data.bin, 1,300,000 bytes', 'answered Yes, the slot holds the new data.bin');
    },
  },
  {
    name: 'TooBigForSlot',
    title: "a file too big for a slot is told at the slot, in view, and in the folder's list",
    skip: { webkit: NO_FILE_CHOOSER },
    run: async (browser, urls) => {
      if (!browser.pickFiles) {
        skip(NO_FILE_CHOOSER);
      }
      const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-too-big-'));
      try {
        const huge = path.join(folder, 'huge.bin');
        writeFileSync(huge, '');
        truncateSync(huge, SIZE_LIMIT + 1);
        await openPage(browser, urls.file);
        await browser.pickFiles('#mac-slot .slot-button', [huge]);
        const state = await waitFor(browser, (s) => s.slotNotes[1] !== '', 'a word at the Mac slot');
        check(
          state.slotNotes[1].includes('huge.bin') && state.slotNotes[1].includes(SIZE_LIMIT_TEXT),
          'the Mac slot names the file and the limit',
          state.slotNotes[1],
        );
        check(await browser.run(SEEN, '#mac-slot-note'), 'the word at the slot is in view');
        check(
          state.problems.some((text) => text.includes('huge.bin')),
          "the folder's list tells it too",
          JSON.stringify(state.problems),
        );
        check(state.slots[1].startsWith('None yet'), 'the slot holds no file', state.slots[1]);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'DragSignEnds',
    title: "every drop ends the drag sign, a slot's too, and a drag that leaves the window ends it",
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      check(await browser.run(DRAG, 'dragenter', 'body'), 'a drag over the page shows the sign');
      check(await browser.run(DRAG, 'dragenter', '#pc-slot'), 'it stays over a slot');
      await browser.run(DROP, [GAME], '#pc-slot');
      await waitFor(browser, (s) => slotShows(s.slots[0], GAME.name), 'the PC slot filled');
      check(!(await browser.run(DRAG, 'dragover', 'body')), 'the drop on the slot ends the sign');
      check(await browser.run(DRAG, 'dragenter', 'body'), 'the next drag shows it again');
      check(!(await browser.run(DRAG, 'dragleave', 'body')), 'the drag leaving the window ends it');
    },
  },
];
