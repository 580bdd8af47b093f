// The page's words as the files and the tool are now: Copy while a typed
// dialogue waits, a drag leaving the window from inside a slot, a replace and
// a save after a copy, long and look-alike names, a failed copy on a phone,
// the focus on a phone, and axe-core's verdict.

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import {
  DATA,
  GAME,
  atPrompt,
  check,
  checkSaved,
  checkText,
  fillSlots,
  guidedCopy,
  linuxRun,
  openPage,
  options,
  savedFile,
  sleep,
  soon,
  typeAnswers,
  viewSoon,
  waitFor,
} from '../harness.mjs';
import {
  ANSWER_QUESTIONS,
  ASKED,
  ASKS_BEFORE_LEAVING,
  AXE_VERDICT,
  DRAG_STEP,
  DROP,
  HEADINGS_OUT_OF_VIEW,
  PAGE_STATE,
  SAVE_WORDS,
  SCROLL_TO,
  SEEN,
  URGING,
  WIDE,
} from '../in-page.mjs';

// axe-core's own script, run once in the page before its verdict.
const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const LOAD_AXE = `() => {
  if (!window.axe) {
    ${AXE_SOURCE}
  }
}`;

const screenshotPath = (what) => path.join(options.out, `${options.browser}-page-words-${what}.png`);

export const cases = [
  {
    name: 'CopyWhileTypedDialogueWaits',
    title: 'Copy while a dialogue typed at the console waits for a name or the map data types nothing and says why',
    run: async (browser, urls) => {
      const typed = '1\ngame.exe\ndata.bin\n1\n';
      const linux = linuxRun([GAME, DATA], [typed + '1 game.exe data.bin 1\n3\n']);
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, DATA);
      await browser.click('input[name="direction"][value="pc-to-mac"]');
      await browser.click('input[name="variant"][value="original"]');
      for (const [answer, what] of [
        ['1', "the PC file's name"],
        ['game.exe', "the Mac file's name"],
        ['data.bin', 'the map data'],
      ]) {
        await browser.click('#answer');
        const before = await browser.run(PAGE_STATE);
        await typeAnswers(browser, [answer]);
        const waiting = await waitFor(browser, atPrompt(before.output.length), `the prompt after "${answer}"`);
        await browser.click('#copy');
        await sleep(300);
        const state = await browser.run(PAGE_STATE);
        checkText(state.transcript, waiting.transcript, `Copy types nothing while the tool waits for ${what}`);
        check(
          state.copyDisabled && state.copyWhy.includes('console'),
          `Copy says it waits for the dialogue at the console to end (${what})`,
          state.copyWhy,
        );
        check(state.guided === '', 'nothing is told beside Copy', state.guided);
      }
      await browser.click('#answer');
      await typeAnswers(browser, ['1']);
      await waitFor(browser, (s) => /\[3\]\? $/.test(s.output), 'the menu after the typed copy');
      const state = await guidedCopy(browser, 'pc-to-mac', 'original');
      check(state.guidedOffered.includes('data.bin'), 'back at the menu, Copy copies', state.guided);
      await browser.click('#answer');
      await typeAnswers(browser, ['3']);
      const end = await waitFor(browser, (s) => s.ended, 'the end of the session');
      checkText(end.output, linux.outputs[0], 'the tool prints what the Linux tool prints');
      await savedFile(browser, 'data.bin');
    },
  },
  {
    name: 'DragLeavingFromInsideSlot',
    title: "a drag that enters a slot's inner elements and leaves the window from there ends the sign",
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      // Each engine sends dragenter on the new element before dragleave on
      // the one left; leaving the window, dragleave has no related target,
      // and some engines give it the last place inside the window.
      const paths = [
        ['from the slot itself', ['#pc-slot']],
        ["from the slot's file line", ['#pc-slot', '#pc-slot-file']],
        ['from its Choose… by way of its label', ['#pc-slot', '#pc-label', '#pc-choose']],
      ];
      for (const [how, inside] of paths) {
        let shown = await browser.run(DRAG_STEP, 'dragenter', 'html', null, 200, 5);
        check(shown.sign, `a drag over the page shows the sign (${how})`);
        let from = 'html';
        for (const selector of inside) {
          await browser.run(DRAG_STEP, 'dragenter', selector, from, 200, 150);
          shown = await browser.run(DRAG_STEP, 'dragleave', from, selector, 200, 150);
          from = selector;
        }
        check(
          shown.sign && JSON.stringify(shown.marked) === '["pc-slot"]',
          `inside the slot the sign stays and the slot is marked (${how})`,
          JSON.stringify(shown),
        );
        shown = await browser.run(DRAG_STEP, 'dragleave', from, null, 200, 150);
        check(
          !shown.sign && shown.marked.length === 0,
          `leaving the window ${how} ends the sign and the mark`,
          JSON.stringify(shown),
        );
      }
    },
  },
  {
    name: 'ReplaceAfterCopy',
    title: 'a replace after a copy: the result says the change went with the file, and offers no Save',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, DATA);
      await guidedCopy(browser, 'pc-to-mac', 'original');
      // A copy typed at the console changes the file again: no replace.
      await browser.click('#answer');
      await typeAnswers(browser, ['1 game.exe data.bin 2']);
      let state = await waitFor(
        browser,
        (s) => /\[3\]\? $/.test(s.output) && s.output.split('[3]? ').length > 3,
        'the menu',
      );
      check(
        JSON.stringify(state.guidedOffered) === '["data.bin"]' && !/replaced/.test(state.guided),
        'after a further copy at the console the result still offers its Save',
        state.guided,
      );
      await browser.run(ANSWER_QUESTIONS, true);
      await browser.run(DROP, [DATA], '#mac-slot');
      state = await waitFor(browser, (s) => s.changes === 'No file has changed yet.', 'the Mac file replaced');
      const asked = await browser.run(ASKED);
      check(asked.length === 1 && asked[0].includes('data.bin'), 'the replace asks first', JSON.stringify(asked));
      check(state.guidedOffered.length === 0, 'no Save is offered beside Copy', JSON.stringify(state.guidedOffered));
      check(
        state.guided.includes('data.bin') && /replaced/.test(state.guided) && !/has changed/.test(state.guided),
        'the result says the copy went with the file replaced',
        state.guided,
      );
      const urging = await browser.run(URGING);
      check(urging.length === 0, 'nothing urges a save', JSON.stringify(urging));
      check(!(await browser.run(ASKS_BEFORE_LEAVING)), 'leaving asks nothing');
      await browser.screenshot(screenshotPath('after-replace'), true);
    },
  },
  {
    name: 'SaveFromList',
    title: 'a save from the list: beside Copy nothing urges a save, the focus stays, an identical copy offers none',
    run: async (browser, urls) => {
      const linux = linuxRun([GAME, DATA], ['1 game.exe data.bin 1\n3\n']);
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, DATA);
      await guidedCopy(browser, 'pc-to-mac', 'original');
      const words = await browser.run(SAVE_WORDS);
      check(
        words.guided.length === 1 && JSON.stringify(words.guided) === JSON.stringify(words.list),
        'the Save beside Copy and the one in the list have the same words',
        JSON.stringify(words),
      );
      checkSaved(await savedFile(browser, 'data.bin'), 'data.bin', linux.after['data.bin']);
      await sleep(200);
      let state = await browser.run(PAGE_STATE);
      check(state.focused !== 'answer', "the focus does not jump to the console's answer field", state.focused);
      let urging = await browser.run(URGING);
      check(urging.length === 0, 'after the save nothing urges one', JSON.stringify(urging));
      check(
        state.guidedOffered.length === 0 && state.offered.length === 0,
        'no Save is offered for the file as saved',
        JSON.stringify([state.guidedOffered, state.offered]),
      );
      check(
        state.guided.includes("handed to your browser's downloads") &&
          state.saveNote.includes("handed to your browser's downloads"),
        'beside Copy and in the save area the page says where the file went',
        JSON.stringify([state.guided, state.saveNote]),
      );
      check(!(await browser.run(ASKS_BEFORE_LEAVING)), 'leaving asks nothing once it is saved');
      await browser.screenshot(screenshotPath('after-save'), true);
      state = await guidedCopy(browser, 'pc-to-mac', 'original');
      urging = await browser.run(URGING);
      check(urging.length === 0, 'an identical copy after the save urges none', JSON.stringify(urging));
      check(
        state.guidedOffered.length === 0 && state.offered.length === 0,
        'an identical copy after the save offers no Save',
        JSON.stringify([state.guided, state.changes]),
      );
    },
  },
  {
    name: 'LongNameWraps',
    title: 'a long name without blanks at 390 and 320 pixels wraps in the slots, the result, its buttons and the lists',
    run: async (browser, urls) => {
      const long = { ...DATA, name: 'a_very_long_mac_file_name_that_goes_on_and_on_and_on_for_ever.bin' };
      for (const [width, height] of [
        [390, 844],
        [320, 640],
      ]) {
        await browser.resize(width, height);
        await openPage(browser, urls.file);
        await fillSlots(browser, GAME, long);
        await guidedCopy(browser, 'pc-to-mac', 'original');
        await sleep(200);
        const wide = await browser.run(WIDE);
        check(!wide.sideways, `${width}x${height}: the page does not scroll sideways`, `it is ${wide.width} px wide`);
        check(wide.cut.length === 0, `${width}x${height}: nothing reaches past the right edge`, wide.cut.join(', '));
        if (width === 390) {
          await browser.screenshot(screenshotPath('long-name-390'));
        }
        await savedFile(browser, long.name);
      }
    },
  },
  {
    name: 'FailedCopyOnPhone',
    title: "a failed copy at 390x844: the tool's own message beside Copy, and the console's end in view there",
    run: async (browser, urls) => {
      const small = { name: 'small.bin', size: 1000, seed: 17 };
      const linux = linuxRun([GAME, small], ['2 game.exe small.bin 1\n3\n']);
      // What the tool printed after the last answer, before its menu.
      const after = linux.outputs[0].slice(linux.outputs[0].lastIndexOf('--> ') + 4);
      const message = after.slice(0, after.indexOf('\n\n')).trim();
      await browser.resize(390, 844);
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, small);
      const state = await guidedCopy(browser, 'mac-to-pc', 'original');
      check(
        state.guided.includes(message),
        "the result quotes the tool's message",
        JSON.stringify([state.guided, message]),
      );
      // Brought into view at the frame after the result.
      check(
        await soon(
          () => browser.run(SEEN, '#guided-result'),
          (seen) => seen,
        ),
        'the result is in view',
      );
      await browser.screenshot(screenshotPath('failed-copy-390x844'), true);
      await browser.run(SCROLL_TO, '#console-section');
      const view = await viewSoon(browser);
      check(view.prompt, "the console's last line is in view once the console is", JSON.stringify(view));
    },
  },
  {
    name: 'LookAlikeNamesToldApart',
    title: 'two names that look alike, composed and decomposed, are told apart in the result, the slots and every Save',
    run: async (browser, urls) => {
      const composed = { ...DATA, name: 'donn\u00e9es.bin' };
      const decomposed = { ...DATA, name: 'donne\u0301es.bin', seed: 18 };
      const seen = (text) => text.normalize('NFC');
      await openPage(browser, urls.file);
      let state = await fillSlots(browser, GAME, composed);
      const firstSlot = state.slots[1];
      state = await guidedCopy(browser, 'pc-to-mac', 'original');
      const firstResult = state.guided;
      const firstWords = await browser.run(SAVE_WORDS);
      await browser.run(DROP, [decomposed], '#mac-slot');
      state = await waitFor(browser, (s) => s.folder.length === 3, 'the second données.bin in the folder');
      check(seen(state.slots[1]) !== seen(firstSlot), 'the Mac slot tells the two apart', state.slots[1]);
      state = await guidedCopy(browser, 'pc-to-mac', 'original');
      check(
        seen(state.guided) !== seen(firstResult),
        'the two results tell the two files apart',
        JSON.stringify([firstResult, state.guided]),
      );
      const words = await browser.run(SAVE_WORDS);
      check(
        new Set(words.list.map(seen)).size === 2,
        'the two Save buttons in the list read differently',
        JSON.stringify(words.list),
      );
      check(
        words.guided.length === 1 && seen(words.guided[0]) !== seen(firstWords.guided[0]),
        'the Save beside Copy reads differently for each',
        JSON.stringify([firstWords.guided, words.guided]),
      );
      check(
        words.list.includes(words.guided[0]) && words.list.includes(firstWords.guided[0]),
        'each Save beside Copy reads as its Save in the list',
        JSON.stringify([firstWords.guided, words.guided, words.list]),
      );
      check(new Set(state.folder.map((row) => seen(row[0]))).size === 3, "the folder's list tells them apart");
    },
  },
  {
    name: 'FirstTabOnPhone',
    title: "at 390x844 the first Tab reaches the PC file's Choose… and keeps the headings in view",
    run: async (browser, urls) => {
      await browser.resize(390, 844);
      await openPage(browser, urls.file);
      await browser.press('Tab');
      await sleep(200);
      const state = await browser.run(PAGE_STATE);
      check(state.focused === 'pc-input', "the first Tab reaches the PC file's slot", state.focused);
      const view = await browser.run(HEADINGS_OUT_OF_VIEW);
      check(view.headings.length === 0, 'the headings and Choose… stay in view', JSON.stringify(view));
    },
  },
  ...[false, true].map((dark) => ({
    name: dark ? 'AxeVerdictDark' : 'AxeVerdictLight',
    title: `axe-core finds no violation and decides every serious rule, ${dark ? 'dark' : 'light'}: at the start, after a copy, after the end`,
    dark,
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      const verdict = async (when) => {
        await browser.run(LOAD_AXE);
        const found = await browser.run(AXE_VERDICT);
        check(found.violations.length === 0, `axe-core finds no violation ${when}`, found.violations.join('\n      '));
        check(
          found.undecided.length === 0,
          `axe-core decides every serious rule ${when}`,
          found.undecided.join('\n      '),
        );
      };
      await verdict('at the start');
      await fillSlots(browser, GAME, DATA);
      await guidedCopy(browser, 'pc-to-mac', 'original');
      await verdict('after a copy');
      await browser.click('#answer');
      await typeAnswers(browser, ['3']);
      await waitFor(browser, (s) => s.ended, 'the end of the session');
      await verdict("after the session's end");
      await savedFile(browser, 'data.bin');
    },
  })),
];
