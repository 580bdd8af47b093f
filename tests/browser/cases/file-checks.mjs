// What the page makes of the slots' files before a copy: a file in the
// wrong slot or two swapped told beside Copy, the question before a copy
// into one, the swap; both kinds of map data side by side; and two files
// dropped anywhere placed by what they are.

import path from 'node:path';
import {
  DATA,
  GAME,
  check,
  checkSaved,
  checkText,
  fillSlots,
  fixtureOf,
  linuxRun,
  openPage,
  options,
  recordsDiffering,
  savedFile,
  slotShows,
  tableOf,
  waitFor,
  withRecordsOf,
} from '../harness.mjs';
import { ANSWER_QUESTIONS, ASKED, DROP, DROP_WITH_FOLDER, PAGE_STATE } from '../in-page.mjs';

// A Windows program in the Mac slot and a file that is none in the PC
// slot, as in the trial that copied into the program.
const BIG_GAME = { name: 'big-game.exe', size: 2500000, seed: 31, program: true };

const chooseAll = async (browser, direction, variant) => {
  await browser.click(`input[name="direction"][value="${direction}"]`);
  await browser.click(`input[name="variant"][value="${variant}"]`);
};

export const cases = [
  {
    name: 'WrongSlotsTold',
    title: 'a file in the wrong slot is told by name beside Copy, each way and both at once, and Copy asks once',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await browser.run(ANSWER_QUESTIONS, false);
      const slotted = [
        [GAME, BIG_GAME, 'big-game.exe in the Mac file slot is a Windows program: it looks like the PC file.'],
        [
          { ...DATA, name: 'other.bin', seed: 32 },
          DATA,
          'other.bin in the PC file slot is no Windows program: it does not look like the PC file.',
        ],
        [
          DATA,
          BIG_GAME,
          'The two files look swapped: data.bin in the PC file slot is no Windows program, and big-game.exe ' +
            'in the Mac file slot is one. Swap them if they are.',
        ],
      ];
      for (const [pc, mac, words] of slotted) {
        let state = await fillSlots(browser, pc, mac);
        checkText(state.slotChecks, words, `beside Copy with ${pc.name} and ${mac.name}`);
        check(state.swapShown === words.startsWith('The two'), 'the swap is offered only for two swapped files');
        if (state.swapShown) {
          await browser.screenshot(path.join(options.out, `${options.browser}-file-checks-swapped.png`), true);
        }
        await chooseAll(browser, 'pc-to-mac', 'original');
        const before = (await browser.run(ASKED)).length;
        await browser.click('#copy');
        state = await browser.run(PAGE_STATE);
        const asked = (await browser.run(ASKED)).slice(before);
        check(asked.length === 1, 'Copy asks once', JSON.stringify(asked));
        check(
          asked.length === 1 && asked[0].startsWith(words) && asked[0].endsWith(`Copy into ${mac.name} all the same?`),
          'the question names what is odd and the file it would write',
          asked[0],
        );
        check(state.guided === '' && !state.transcript.includes(`1 ${pc.name}`), 'answered no, nothing is copied');
      }
      // The same file in both slots is told as such, and nothing else.
      const state = await fillSlots(browser, DATA, DATA);
      check(state.slotChecks === '', 'one file in both slots has no words of its kind', state.slotChecks);
    },
  },
  {
    name: 'SwapButton',
    title: 'the swap button swaps the slots, not the bytes, and the copy then goes as it should',
    run: async (browser, urls) => {
      const linux = linuxRun([GAME, DATA], ['1 game.exe data.bin 1\n3\n']);
      await openPage(browser, urls.file);
      await browser.run(ANSWER_QUESTIONS, false);
      let state = await fillSlots(browser, DATA, GAME);
      check(state.swapShown, 'the swap is offered');
      await browser.click('#swap');
      state = await waitFor(browser, (s) => slotShows(s.slots[0], GAME.name), 'the PC file in its slot');
      check(slotShows(state.slots[1], DATA.name), 'the Mac slot shows data.bin', state.slots[1]);
      check(state.slotChecks === '' && !state.swapShown, 'nothing odd is told once swapped', state.slotChecks);
      check(state.focused === 'copy', 'the focus goes to Copy, not out of the page', state.focused);
      await chooseAll(browser, 'pc-to-mac', 'original');
      await browser.click('#copy');
      state = await waitFor(browser, (s) => s.guided.startsWith('Copied'), 'the result of the copy');
      check((await browser.run(ASKED)).length === 0, 'Copy asks nothing of files that look right');
      checkSaved(await savedFile(browser, 'data.bin', '#guided-result'), 'data.bin', linux.after['data.bin']);
    },
  },
  {
    name: 'KindsSideBySide',
    title: 'with both slots filled, each kind of map data with its count, the chosen marked; the records as ranges',
    run: async (browser, urls) => {
      // Records 1 to 12, 40 and 77 differ with the original map data.
      const differ = new Set([...Array(12).keys(), 39, 76]);
      const same = Array.from({ length: 95 }, (_, i) => i).filter((i) => !differ.has(i));
      const partData = withRecordsOf(DATA, 'mac', GAME, 'original', same);
      const differing = recordsDiffering(
        fixtureOf(GAME),
        tableOf('pc', 'original'),
        fixtureOf(partData),
        tableOf('mac', 'original'),
      );
      check(differing === 14, 'the fixture has 14 records apart', differing);
      await openPage(browser, urls.file);
      let state = await fillSlots(browser, GAME, partData);
      check(
        JSON.stringify(state.kinds) ===
          JSON.stringify([
            ['Original map data: 14 of 95 records differ.', ''],
            ['Ostrel map data: 95 of 95 records differ.', ''],
          ]),
        'both kinds told with their counts before any is chosen',
        JSON.stringify(state.kinds),
      );
      await chooseAll(browser, 'pc-to-mac', 'original');
      state = await browser.run(PAGE_STATE);
      check(
        JSON.stringify(state.kinds[0]) ===
          JSON.stringify(['Original map data, the one chosen: 14 of 95 records differ.', 'chosen']),
        'the chosen kind is marked',
        JSON.stringify(state.kinds),
      );
      checkText(
        state.copyFacts,
        'With the original map data, 14 of the 95 map records differ between the two files: records 1\u201312, 40 and 77.',
        'the records before the copy, as ranges',
      );
      await browser.click('#copy');
      state = await waitFor(browser, (s) => s.guided.startsWith('Copied'), 'the result of the copy');
      check(
        state.guided.startsWith('Copied: 14 of the 95 map records in data.bin changed: records 1\u201312, 40 and 77.'),
        'the copy says which records it changed',
        state.guided,
      );
      await savedFile(browser, 'data.bin', '#guided-result'); // so that leaving asks nothing
    },
  },
  {
    name: 'DroppedFilesPlaced',
    title: 'a Windows program and another file dropped outside the slots go into the slots they look like',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await browser.run(DROP, [DATA, GAME]);
      const state = await waitFor(
        browser,
        (s) => slotShows(s.slots[0], GAME.name) && slotShows(s.slots[1], DATA.name),
        'the two files in their slots',
      );
      check(
        state.slotNotes[0].includes('game.exe') && state.slotNotes[0].includes('Windows program'),
        'the PC slot says why it holds game.exe',
        state.slotNotes[0],
      );
      check(state.copyWhy !== 'Choose the PC file and the Mac file first.', 'Copy asks for no files', state.copyWhy);
    },
  },
  {
    name: 'FolderAndFileOnASlot',
    title: 'a folder and a file dropped together on a slot: the slot takes the file and tells of the folder',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await browser.run(DROP_WITH_FOLDER, 'maps', DATA, '#mac-slot');
      const state = await waitFor(browser, (s) => slotShows(s.slots[1], DATA.name), 'data.bin in the Mac slot');
      checkText(state.slotNotes[1], 'maps is a folder: add the files in it, not the folder.', 'the Mac slot’s note');
      check(
        state.folder.length === 1 && state.folder[0][0] === DATA.name,
        'only the file went into the folder',
        JSON.stringify(state.folder),
      );
    },
  },
  {
    name: 'OneNameForBothSlots',
    title: 'two different files of one name for the two slots are told as such, with what to do, either answer',
    run: async (browser, urls) => {
      const same = { name: 'same.bin', size: DATA.size, seed: 33, program: true };
      const other = { name: 'same.bin', size: DATA.size, seed: 34 };
      for (const yes of [true, false]) {
        await openPage(browser, urls.file);
        await browser.run(ANSWER_QUESTIONS, yes);
        await browser.run(DROP, [same], '#pc-slot');
        await waitFor(browser, (s) => slotShows(s.slots[0], same.name), 'same.bin in the PC slot');
        await browser.run(DROP, [other], '#mac-slot');
        const state = await waitFor(browser, (s) => s.slotNotes[1] !== '', 'the Mac slot’s note');
        const asked = await browser.run(ASKED);
        check(asked.length === 1 && asked[0].includes('same.bin'), 'the page asks before it replaces', asked);
        checkText(
          state.slotNotes[1],
          yes
            ? "same.bin replaced the file of that name in the PC file slot, as the tool's folder holds one file " +
                'of a name. To copy between the two, rename one of them and add it again.'
            : "same.bin was not added: the tool's folder holds one file of a name, and the PC file slot holds " +
                'another same.bin. To copy between the two, rename one of them and add it again.',
          `the note, answered ${yes ? 'yes' : 'no'}`,
        );
        check(
          yes
            ? state.slots[0].startsWith('None yet') && slotShows(state.slots[1], 'same.bin')
            : slotShows(state.slots[0], 'same.bin'),
          'each slot shows only a file it holds',
          JSON.stringify(state.slots),
        );
        check(!state.copyWhy.includes('the same file'), 'Copy does not call them the same file', state.copyWhy);
      }
    },
  },
  {
    name: 'KeyboardStartsAtTheTop',
    title:
      'the keyboard starts at the top of the page: the first Tab reaches the PC file, a key typed goes to the console',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await browser.press('Tab');
      let state = await browser.run(PAGE_STATE);
      check(state.focused === 'pc-input', 'the first Tab reaches the PC file’s slot', state.focused);
      await openPage(browser, urls.file);
      await browser.type('9');
      state = await browser.run(PAGE_STATE);
      check(state.focused === 'answer', 'a key typed with nothing focused goes to the answer field', state.focused);
      await browser.enter();
      state = await waitFor(browser, (s) => s.output.includes('Invalid entry'), 'the answer read');
      check(state.transcript.includes('9\n'), 'the key typed is echoed as the answer', state.transcript.slice(-200));
    },
  },
];
