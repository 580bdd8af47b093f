// The guided copy: both ways with both kinds of map data, by keyboard, and
// its seams with the console (a wrong answer before it, a double click, the
// same file in both slots, the sizes it leaves).

import path from 'node:path';
import {
  DATA,
  GAME,
  MENU,
  VARIANT,
  atPrompt,
  check,
  checkSaved,
  checkText,
  fillSlots,
  fixtureOf,
  guidedCopy,
  linuxRun,
  openPage,
  options,
  recordsDiffering,
  savedFile,
  sleep,
  tableOf,
  typeAnswers,
  viewSoon,
  waitFor,
} from '../harness.mjs';
import {
  ANSWER_QUESTIONS,
  ASKED,
  CLICKS,
  FOCUS,
  FOCUS_ON,
  PAGE_STATE,
  SLOT_NAMES,
  TAKE_SAVED,
  WATCH_CLICKS,
} from '../in-page.mjs';

export const cases = [
  {
    name: 'GuidedCopyBothWays',
    title: 'the guided copy both ways with both kinds of map data, each saved under its own name',
    run: async (browser, urls) => {
      const steps = [
        ['pc-to-mac', 'original'],
        ['mac-to-pc', 'ostrel'],
        ['pc-to-mac', 'ostrel'],
        ['mac-to-pc', 'original'],
      ];
      const lines = steps.map(([direction, variant]) => `${MENU[direction]} game.exe data.bin ${VARIANT[variant]}\n`);
      await openPage(browser, urls.file);
      let state = await fillSlots(browser, GAME, DATA);
      check(state.slots[0] === 'game.exe, 700,000 bytes', 'the PC slot shows its file and size', state.slots[0]);
      check(state.slots[1] === 'data.bin, 1,400,000 bytes', 'the Mac slot shows its file and size', state.slots[1]);
      check(state.copyDisabled && state.copyWhy !== '', 'Copy says why it waits for the choices', state.copyWhy);
      const lastSaved = {};
      const before = { 'game.exe': fixtureOf(GAME), 'data.bin': fixtureOf(DATA) };
      for (const [k, [direction, variant]] of steps.entries()) {
        const linux = linuxRun([GAME, DATA], [lines.slice(0, k + 1).join('') + '3\n']);
        const typedBefore = state.transcript;
        state = await guidedCopy(browser, direction, variant);
        check(
          state.transcript.startsWith(typedBefore + lines[k]),
          `the line "${lines[k].trim()}" is typed at the menu`,
          JSON.stringify(state.transcript.slice(typedBefore.length - 20, typedBefore.length + 40)),
        );
        const destination = direction === 'pc-to-mac' ? 'data.bin' : 'game.exe';
        // A file the copy leaves as it was last saved needs no Save.
        const asSaved = lastSaved[destination] && lastSaved[destination].equals(linux.after[destination]);
        check(
          JSON.stringify(state.guidedOffered) === JSON.stringify(asSaved ? [] : [destination]),
          asSaved
            ? `nothing is offered beside Copy: ${destination} is as saved`
            : `only ${destination} is offered beside Copy`,
          state.guidedOffered,
        );
        const slot = direction === 'pc-to-mac' ? 'mac' : 'pc';
        const changed = recordsDiffering(
          before[destination],
          tableOf(slot, variant),
          linux.after[destination],
          tableOf(slot, variant),
        );
        before[destination] = linux.after[destination];
        check(
          state.guided.includes(
            changed > 0
              ? `${changed} of the 95 map records in ${destination} changed`
              : `none of the 95 map records in ${destination} changed`,
          ),
          `the result says how many records of ${destination} changed: ${changed}`,
          state.guided,
        );
        if (!asSaved) {
          const saved = await savedFile(browser, destination, '#guided-result');
          checkSaved(saved, destination, linux.after[destination]);
          lastSaved[destination] = linux.after[destination];
        }
        state = await browser.run(PAGE_STATE);
        check(
          state.guided.includes("handed to your browser's downloads"),
          'the page says where the file went',
          state.guided,
        );
        if (k === 0) {
          await browser.screenshot(path.join(options.out, `${options.browser}-after-guided-copy.png`), true);
        }
      }
      const linux = linuxRun([GAME, DATA], [lines.join('') + '3\n']);
      await browser.click('#answer');
      await typeAnswers(browser, ['3']);
      state = await waitFor(browser, (s) => s.ended, 'the end of the session');
      checkText(state.output, linux.outputs[0], 'the whole dialogue is the one the Linux tool prints');
      check(state.copyDisabled && state.copyWhy !== '', 'Copy says why it does not work after the end', state.copyWhy);
    },
  },
  {
    name: 'GuidedCopyByKeyboard',
    title: 'the guided copy with the keyboard alone, its controls in order',
    run: async (browser, urls) => {
      const linux = linuxRun([GAME, DATA], ['1 game.exe data.bin 1\n3\n']);
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, DATA);
      await browser.run(FOCUS_ON, 'pc-input');
      const order = [await browser.run(FOCUS)];
      for (const key of ['Tab', 'Tab', 'Space', 'Tab', 'Space', 'Tab']) {
        await browser.press(key);
        if (key === 'Tab') {
          order.push(await browser.run(FOCUS));
        }
      }
      check(
        JSON.stringify(order) ===
          JSON.stringify([
            'pc-input',
            'mac-input',
            'direction:PC file to Mac file',
            'variant:Original map data',
            'copy',
          ]),
        'Tab goes through the slots, the choices and Copy',
        JSON.stringify(order),
      );
      const names = await browser.run(SLOT_NAMES);
      checkText(
        JSON.stringify(names),
        '["PC file Choose…","Mac file Choose…","Direction","The PC file\'s map data"]',
        'the slots are labelled, their Choose… too, and the choices grouped',
      );
      await browser.press('Enter');
      const state = await waitFor(browser, (s) => s.guided !== '' && atPrompt(0)(s), 'the result of the copy');
      check(
        JSON.stringify(state.guidedOffered) === '["data.bin"]',
        'the Mac file is offered beside Copy',
        state.guidedOffered,
      );
      await browser.press('Tab');
      check((await browser.run(FOCUS)) === 'BUTTON', 'Tab goes on to its Save button');
      await browser.press('Enter');
      checkSaved(await browser.run(TAKE_SAVED), 'data.bin', linux.after['data.bin']);
    },
  },
  {
    name: 'GuidedCopyAfterWrongAnswer',
    title: 'after a wrong answer at the menu, Copy works',
    run: async (browser, urls) => {
      const linux = linuxRun([GAME, DATA], ['4\n1 game.exe data.bin 1\n3\n']);
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, DATA);
      await browser.click('#answer');
      await typeAnswers(browser, ['4']);
      await waitFor(browser, (s) => s.output.includes('Invalid entry'), 'the menu again after the wrong answer');
      const state = await guidedCopy(browser, 'pc-to-mac', 'original');
      check(state.guidedOffered.includes('data.bin'), 'the copy is made and its file offered', state.guided);
      const view = await viewSoon(browser);
      check(view.prompt, 'the menu prompt in view after the copy', JSON.stringify(view));
      await browser.screenshot(path.join(options.out, `${options.browser}-wrong-answer-then-copy.png`), true);
      checkSaved(await savedFile(browser, 'data.bin', '#guided-result'), 'data.bin', linux.after['data.bin']);
      await browser.click('#answer');
      await typeAnswers(browser, ['3']);
      const end = await waitFor(browser, (s) => s.ended, 'the end of the session');
      checkText(end.output, linux.outputs[0], 'the tool prints what the Linux tool prints');
    },
  },
  {
    name: 'SameFileInBothSlots',
    title: 'the same file in both slots: Copy is refused, saying so',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, GAME);
      await browser.click('input[name="direction"][value="pc-to-mac"]');
      await browser.click('input[name="variant"][value="original"]');
      const before = await browser.run(PAGE_STATE);
      check(
        before.copyDisabled && before.copyWhy.includes('same file'),
        'Copy says the two files are the same file',
        before.copyWhy,
      );
      await browser.click('#copy');
      await sleep(300);
      const after = await browser.run(PAGE_STATE);
      checkText(after.transcript, before.transcript, 'nothing is typed at the console');
    },
  },
  {
    name: 'SizesAfterCopyIntoEmptyFile',
    title: 'each slot and the folder list show the size the tool left, after a copy into an empty Mac file',
    run: async (browser, urls) => {
      const empty = { name: 'empty.bin', size: 0, seed: 16 };
      const linux = linuxRun([GAME, empty], ['1 game.exe empty.bin 1\n3\n']);
      const size = linux.after[empty.name].length.toLocaleString('en-US');
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, empty);
      await browser.run(ANSWER_QUESTIONS, true);
      const state = await guidedCopy(browser, 'pc-to-mac', 'original');
      const asked = await browser.run(ASKED);
      check(
        asked.length === 1 && asked[0].includes('empty.bin has 0 bytes') && asked[0].includes(size),
        'Copy asks once before it extends the empty file to its table',
        JSON.stringify(asked),
      );
      checkText(state.slots[1], `empty.bin, ${size} bytes`, 'the Mac slot shows the size after the copy');
      checkText(
        JSON.stringify(state.folder.find((row) => row[0] === empty.name)),
        JSON.stringify([empty.name, size]),
        'the folder list shows the size after the copy',
      );
      checkSaved(await savedFile(browser, empty.name, '#guided-result'), empty.name, linux.after[empty.name]);
    },
  },
  {
    name: 'DoubleClickCopiesOnce',
    title: 'a double click on Copy copies once',
    run: async (browser, urls) => {
      const linux = linuxRun([GAME, DATA], ['1 game.exe data.bin 1\n3\n']);
      // On a machine too busy for the driver's two clicks to come within
      // the system's double-click time, the engine takes them for two
      // single clicks, each a copy: such a try shows nothing and is made
      // again on a fresh page.
      let clicks = [];
      for (let attempt = 0; attempt < 3 && !clicks.some((count) => count > 1); attempt++) {
        await openPage(browser, urls.file);
        await fillSlots(browser, GAME, DATA);
        await browser.click('input[name="direction"][value="pc-to-mac"]');
        await browser.click('input[name="variant"][value="original"]');
        await browser.run(WATCH_CLICKS, '#copy');
        await browser.doubleClick('#copy');
        await waitFor(browser, (s) => s.guided !== '' && atPrompt(0)(s), 'the result of the copy');
        clicks = await browser.run(CLICKS);
        if (!clicks.some((count) => count > 1)) {
          await savedFile(browser, 'data.bin'); // so that leaving asks nothing
        }
      }
      check(
        clicks.some((count) => count > 1),
        'the engine takes the two clicks for a double click',
        clicks,
      );
      await sleep(500);
      await browser.click('#answer');
      await typeAnswers(browser, ['3']);
      const state = await waitFor(browser, (s) => s.ended, 'the end of the session');
      checkText(state.output, linux.outputs[0], 'the tool prints what the Linux tool prints for one copy');
    },
  },
];
