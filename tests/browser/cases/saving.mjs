// Saving: leaving with a change unsaved asks first, one live word for each
// copy, the size limit, a save the browser cannot make.

import { mkdtempSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  DATA,
  GAME,
  SIZE_LIMIT,
  SIZE_LIMIT_TEXT,
  check,
  checkSaved,
  checkText,
  dropFiles,
  fillSlots,
  guidedCopy,
  linuxRun,
  openPage,
  savedFile,
  sleep,
  soon,
  typeAnswers,
  waitFor,
} from '../harness.mjs';
import {
  ANSWER_QUESTIONS,
  ASKED,
  ASKS_BEFORE_LEAVING,
  BREAK_NEXT_READ,
  DROP,
  LIMIT_SHOWN,
  PAGE_STATE,
  SAVES_KEPT,
  TELLING,
  URGING,
} from '../in-page.mjs';

export const cases = [
  {
    name: 'LongNameSavedShortened',
    title:
      'a file whose name Chromium would not save (245 to 255 bytes) is offered under 244, its ending kept, and told so',
    run: async (browser, urls) => {
      const stem = 'Map-Data-'.repeat(27) + 'Mac'; // 246 bytes
      const long = { ...DATA, name: `${stem}.bin` };
      const short = `${stem.slice(0, 240)}.bin`;
      const linux = linuxRun([GAME, DATA], ['1 game.exe data.bin 1\n3\n']);
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, long);
      await guidedCopy(browser, 'pc-to-mac', 'original');
      const saved = await savedFile(browser, long.name, '#guided-result');
      check(saved !== null && saved.name === short, 'the download is offered under 244 bytes', saved && saved.name);
      if (saved) {
        checkSaved({ ...saved, name: long.name }, long.name, linux.after['data.bin']);
      }
      const state = await waitFor(browser, (s) => s.saveNote.includes('handed'), 'the note after the save');
      check(
        state.saveNote.includes(`downloads as ${short}, its name shortened`) &&
          state.saveNote.includes(`Give it back its own name as you put it in place of the game's own ${long.name}`),
        'the note says the name it was saved under, and to give it back its own',
        state.saveNote,
      );
      check(
        state.saveNote.includes(`your browser may save this one as ${stem.slice(0, 240)} (1).bin or`),
        'the note says a browser may number the name',
        state.saveNote,
      );
    },
  },
  {
    name: 'GuidedCopyAfterConsoleCopy',
    title: 'a guided copy that changes nothing after one typed at the console does not say it made the change',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, DATA);
      await browser.click('#answer');
      await typeAnswers(browser, ['1 game.exe data.bin 1']);
      await waitFor(browser, (s) => s.offered.includes('data.bin'), 'the console copy offered');
      const state = await guidedCopy(browser, 'pc-to-mac', 'original');
      check(
        state.guided.includes('already in step, so none of the 95 map records'),
        'the copy changed nothing',
        state.guided,
      );
      check(
        !state.guided.includes('data.bin has changed.') &&
          state.guided.includes('data.bin holds a change made before this copy, not saved yet. Save it to keep it.'),
        'the change left to save is told as made before the copy',
        state.guided,
      );
      check(
        JSON.stringify(state.guidedOffered) === '["data.bin"]',
        'and it is offered',
        JSON.stringify(state.guidedOffered),
      );
      await savedFile(browser, 'data.bin', '#guided-result'); // so that leaving asks nothing
    },
  },
  {
    name: 'LeavingUnsavedAsks',
    title: 'a changed file unsaved: leaving asks first, and so does a same-named file added over it',
    run: async (browser, urls) => {
      const input = '1 game.exe data.bin 1\n';
      const linux = linuxRun([GAME, DATA], [input + '3\n']);
      await openPage(browser, urls.file);
      await dropFiles(browser, [GAME, DATA]);
      check(!(await browser.run(ASKS_BEFORE_LEAVING)), 'leaving asks nothing before a copy');
      await typeAnswers(browser, [input.trim()]);
      await waitFor(browser, (s) => s.offered.length > 0, 'a file offered for saving');
      check(await browser.run(ASKS_BEFORE_LEAVING), 'leaving asks first after the copy');
      if (browser.reload) {
        await browser.reload();
        check(browser.dialogs.includes('beforeunload'), 'the browser asks before a reload', browser.dialogs.join(', '));
      }
      await browser.run(ANSWER_QUESTIONS, false);
      await dropFiles(browser, [GAME]);
      await browser.run(DROP, [DATA]);
      await sleep(300);
      let asked = await soon(
        () => browser.run(ASKED),
        (questions) => questions.length > 0,
      );
      check(
        asked.length === 1 && asked[0].includes('data.bin'),
        'a same-named file over the changed one asks first',
        JSON.stringify(asked),
      );
      let state = await browser.run(PAGE_STATE);
      check(JSON.stringify(state.offered) === '["data.bin"]', 'answered No, the changed file stays', state.offered);
      checkSaved(await savedFile(browser, 'data.bin'), 'data.bin', linux.after['data.bin']);
      state = await browser.run(PAGE_STATE);
      check(
        state.saveNote.includes("handed to your browser's downloads"),
        'the page says where the file went',
        state.saveNote,
      );
      check(!(await browser.run(ASKS_BEFORE_LEAVING)), 'leaving asks nothing once it is saved');
      await browser.run(DROP, [DATA]);
      await waitFor(browser, (s) => s.offered.length === 0, 'the file replaced');
      asked = await browser.run(ASKED);
      check(asked.length === 1, 'a saved file is replaced without a question', JSON.stringify(asked));
      if (browser.reload) {
        const dialogs = browser.dialogs.length;
        await browser.reload();
        check(browser.dialogs.length === dialogs, 'the browser reloads without asking', browser.dialogs.join(', '));
      }
    },
  },
  {
    name: 'OneLiveWordPerCopy',
    title: 'one live word for one copy, guided or typed; after Save nothing says it still needs saving',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, DATA);
      await guidedCopy(browser, 'pc-to-mac', 'original');
      let telling = await browser.run(TELLING, 'data.bin');
      checkText(JSON.stringify(telling), '["guided-result"]', 'the guided copy is told once, beside Copy');
      await savedFile(browser, 'data.bin', '#guided-result');
      let urging = await browser.run(URGING);
      check(urging.length === 0, 'after Save nothing urges a save', JSON.stringify(urging));
      await browser.click('#answer');
      await typeAnswers(browser, ['2 game.exe data.bin 2']);
      await waitFor(browser, (s) => s.offered.includes('game.exe'), 'game.exe offered');
      telling = await browser.run(TELLING, 'game.exe');
      checkText(JSON.stringify(telling), '["save-note"]', 'the typed copy is told once, in the save area');
      await savedFile(browser, 'game.exe');
      urging = await browser.run(URGING);
      check(urging.length === 0, 'after both saves nothing urges a save', JSON.stringify(urging));
    },
  },
  {
    name: 'BigSaves',
    title: 'big saves: a file over the limit is refused, and a save the browser cannot make leaves the file unsaved',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      if (browser.pickFiles) {
        const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-limit-'));
        try {
          const big = path.join(folder, 'big.bin');
          writeFileSync(big, '');
          truncateSync(big, SIZE_LIMIT + 1);
          await browser.pickFiles('#add-files', [big]);
          const state = await waitFor(browser, (s) => s.problems.length === 1, 'the file over the limit refused');
          check(state.problems[0].includes(SIZE_LIMIT_TEXT), 'the message gives the limit', state.problems[0]);
        } finally {
          rmSync(folder, { recursive: true, force: true });
        }
      }
      checkText(await browser.run(LIMIT_SHOWN), SIZE_LIMIT_TEXT, 'the page gives the limit');
      await fillSlots(browser, GAME, DATA);
      await guidedCopy(browser, 'pc-to-mac', 'original');
      await browser.run(BREAK_NEXT_READ);
      await browser.click('#guided-result button[data-name="data.bin"]');
      const state = await waitFor(browser, (s) => s.guided.includes('could not be saved'), 'the save refused');
      check(await browser.run(ASKS_BEFORE_LEAVING), 'leaving still asks first');
      check(state.guided.includes('Save it'), 'the page still asks for the save', state.guided);
      check((await browser.run(SAVES_KEPT)) === 0, 'no download is started');
    },
  },
];
