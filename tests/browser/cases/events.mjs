// The page true to the files as they are, whatever the order of events: a
// file still being read, clicks that come fast, a file added back or
// replaced from outside its slot, a file too short for its table; and what
// a copy and a save tell.

import path from 'node:path';
import {
  DATA,
  GAME,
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
  options,
  recordsDiffering,
  savedFile,
  shownAfterPaint,
  sleep,
  slotShows,
  soon,
  tableEnd,
  tableOf,
  typeAnswers,
  waitFor,
  withRecordsOf,
} from '../harness.mjs';
import {
  ANSWER_QUESTIONS,
  ASKED,
  DRAG_STEP,
  DROP,
  DROP_UNREAD,
  GERMAN_NUMBERS,
  HOLD_READS,
  PAGE_STATE,
  PAINTED,
  PASTE,
  PRESS_WITHOUT_FOCUS,
  RELEASE_READS,
  SAVES_KEPT,
  SEEN,
  TAKE_SAVED,
  TYPED_IN_ANSWER,
} from '../in-page.mjs';

/* global document */

const shot = (what) => path.join(options.out, `${options.browser}-events-${what}.png`);

// Clicks Copy once the copy can be made, and waits for its result.
async function copyNow(browser) {
  await browser.click('#copy');
  return waitFor(browser, (s) => s.guided !== '' && /\[3\]\? $/.test(s.output), 'the result of the copy');
}

// data.bin holding what a copy of game.exe's original table into it leaves.
const DATA_AS_COPIED = withRecordsOf(
  DATA,
  'mac',
  GAME,
  'original',
  Array.from({ length: 95 }, (_, i) => i),
);

export const cases = [
  {
    name: 'CopyHeldWhileRead',
    title: "Copy is held while a slot's file is read, with the reason, and then goes into the file the slot shows",
    run: async (browser, urls) => {
      const bigData = { name: 'big-data.bin', size: 1500000, seed: 21 };
      const otherData = { name: DATA.name, size: 1450000, seed: 22 };
      // A file given to the Mac slot, and one of the Mac file's name dropped
      // on the page, which replaces it.
      for (const [given, where] of [
        [bigData, '#mac-slot'],
        [otherData, 'body'],
      ]) {
        const line = `1 game.exe ${given.name} 1\n`;
        const linux = linuxRun([GAME, given], [line + '3\n']);
        await openPage(browser, urls.file);
        await browser.run(ANSWER_QUESTIONS, true);
        await fillSlots(browser, GAME, DATA);
        await browser.click('input[name="direction"][value="pc-to-mac"]');
        await browser.click('input[name="variant"][value="original"]');
        await browser.run(HOLD_READS);
        await browser.run(DROP, [given], where);
        let state = await waitFor(browser, (s) => s.copyDisabled, `Copy held while ${given.name} is read`);
        check(
          state.slots[1].includes(`${given.name} is being read`),
          `the Mac slot says ${given.name} is being read (dropped on ${where})`,
          state.slots[1],
        );
        check(state.copyWhy.includes(`${given.name} is still being read`), 'Copy says why it waits', state.copyWhy);
        if (where !== 'body') {
          await browser.screenshot(shot('copy-held-while-read'), true);
        }
        const typed = state.transcript;
        await browser.click('#copy');
        await sleep(300);
        state = await browser.run(PAGE_STATE);
        checkText(state.transcript, typed, 'Copy pressed while the file is read types nothing');
        await browser.run(RELEASE_READS);
        state = await waitFor(browser, (s) => slotShows(s.slots[1], given.name), `the Mac slot showing ${given.name}`);
        check(!state.copyDisabled, 'Copy works once the file is in its slot', state.copyWhy);
        state = await copyNow(browser);
        check(
          state.transcript.slice(typed.length).startsWith(line),
          `the copy goes into ${given.name}, the file the slot shows`,
          JSON.stringify(state.transcript.slice(typed.length, typed.length + 40)),
        );
        checkSaved(await savedFile(browser, given.name, '#guided-result'), given.name, linux.after[given.name]);
      }
    },
  },
  {
    name: 'SaveOncePerPress',
    title: 'Save pressed again while it saves, beside Copy or in the list, saves once',
    run: async (browser, urls) => {
      const linux = linuxRun([GAME, DATA], ['1 game.exe data.bin 1\n3\n']);
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, DATA);
      await guidedCopy(browser, 'pc-to-mac', 'original');
      await browser.run(HOLD_READS);
      await browser.click('#guided-result button[data-name="data.bin"]');
      await browser.click('#guided-result button[data-name="data.bin"]');
      await browser.click('#changes button[data-name="data.bin"]');
      await browser.run(RELEASE_READS);
      checkSaved(await browser.run(TAKE_SAVED), 'data.bin', linux.after['data.bin']);
      await sleep(500);
      check((await browser.run(SAVES_KEPT)) === 0, 'three presses while it saves make one save', 'more saves');
    },
  },
  {
    name: 'RefusedNoteCleared',
    title: "a refused file's note stays at its slot until another file comes or the session starts again",
    run: async (browser, urls) => {
      const other = { name: 'other.bin', size: 1000, seed: 23 };
      await openPage(browser, urls.file);
      for (const [clear, how] of [
        [() => browser.run(DROP, [other]), 'another file dropped on the page'],
        [() => browser.run(DROP, [other], '#pc-slot'), 'another file given to the other slot'],
        [
          async () => {
            await browser.click('#answer');
            await typeAnswers(browser, ['3']);
            await waitFor(browser, (s) => s.ended, 'the end of the session');
            await browser.click('#start-again');
          },
          'the session started again',
        ],
      ]) {
        await browser.run(DROP_UNREAD, 'huge-data.bin', SIZE_LIMIT + 1, '#mac-slot');
        let state = await waitFor(browser, (s) => s.slotNotes[1] !== '', 'the note at the Mac slot');
        check(
          state.slotNotes[1].includes('huge-data.bin') && state.slotNotes[1].includes(SIZE_LIMIT_TEXT),
          'the Mac slot tells why huge-data.bin is not added',
          state.slotNotes[1],
        );
        check(
          state.problems.some((text) => text.includes('huge-data.bin')),
          "the folder's list tells it too",
          JSON.stringify(state.problems),
        );
        await clear();
        state = await soon(
          () => browser.run(PAGE_STATE),
          (s) => s.slotNotes[1] === '' && !s.problems.some((text) => text.includes('huge-data.bin')),
        );
        check(state.slotNotes[1] === '', `the note is gone once ${how}`, state.slotNotes[1]);
        check(
          !state.problems.some((text) => text.includes('huge-data.bin')),
          `the folder's list no longer tells it once ${how}`,
          JSON.stringify(state.problems),
        );
      }
    },
  },
  {
    name: 'WordsFollowTheBytes',
    title:
      "the result follows the bytes: the copy's result added back holds it, a copy that changed nothing loses nothing",
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await browser.run(ANSWER_QUESTIONS, true);
      await fillSlots(browser, GAME, DATA);
      await guidedCopy(browser, 'pc-to-mac', 'original');
      await savedFile(browser, 'data.bin', '#guided-result');
      // The saved file, added back into its slot: it holds the copy's result.
      await browser.run(DROP, [DATA_AS_COPIED], '#mac-slot');
      let state = await waitFor(browser, (s) => s.guided.includes('you added since'), 'the result after the add');
      check(!/went with it/.test(state.guided), "the file holding the copy's result is not told as lost", state.guided);
      check(state.guided.includes('holds what the copy left'), "it is told as holding the copy's result", state.guided);
      check(state.guidedOffered.length === 0 && state.offered.length === 0, 'nothing is offered', state.guided);
      // A copy that changed nothing, then its file replaced from outside the
      // slot and back: nothing went with it.
      state = await guidedCopy(browser, 'pc-to-mac', 'original');
      check(state.guided.includes('already in step'), 'the copy into the file holding its result changes nothing');
      await browser.run(DROP, [DATA]);
      state = await waitFor(browser, (s) => s.guided.includes('replaced since'), 'the result after the replace');
      check(!/went with it/.test(state.guided), 'a copy that changed nothing loses nothing to a replace', state.guided);
      // A copy that changed the file, which is then replaced from outside its
      // slot: told as a replace in the slot is.
      await guidedCopy(browser, 'pc-to-mac', 'ostrel');
      await browser.run(DROP, [DATA]);
      state = await waitFor(browser, (s) => s.guided.includes('replaced since'), 'the result after the replace');
      check(/the copy's change went with it/.test(state.guided), "the copy's change is told as gone", state.guided);
      check(state.guidedOffered.length === 0, 'no Save is offered beside Copy', JSON.stringify(state.guidedOffered));
      const asked = await browser.run(ASKED);
      check(asked.length === 2, 'each replace of a changed file asks once', JSON.stringify(asked));
    },
  },
  {
    name: 'CopyCountsRecords',
    title: 'before a copy the page says whether the tables are in step; a copy says how many records it changed',
    run: async (browser, urls) => {
      // 58 records the same in both files, spread over the table.
      const same = Array.from({ length: 95 }, (_, i) => i).filter((i) => (i * 37) % 95 < 58);
      const partData = withRecordsOf(DATA, 'mac', GAME, 'original', same);
      const differing = recordsDiffering(
        fixtureOf(GAME),
        tableOf('pc', 'original'),
        fixtureOf(partData),
        tableOf('mac', 'original'),
      );
      const linux = linuxRun([GAME, partData], ['1 game.exe data.bin 1\n3\n']);
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, partData);
      // Told as soon as the kind of map data is chosen, before the direction.
      await browser.click('input[name="variant"][value="ostrel"]');
      let state = await browser.run(PAGE_STATE);
      check(
        state.copyFacts.includes('95 of the 95 map records differ'),
        'with the Ostrel map data every record differs',
        state.copyFacts,
      );
      await browser.click('input[name="direction"][value="pc-to-mac"]');
      await browser.click('input[name="variant"][value="original"]');
      state = await browser.run(PAGE_STATE);
      check(
        state.copyFacts.includes(`${differing} of the 95 map records differ`),
        `with the original map data ${differing} records differ`,
        state.copyFacts,
      );
      // The sentence around the list wraps in the page's column; the list
      // does not, even where it would start near a line's end.
      const listLines = (id) =>
        browser.run(
          (box) => Array.from(document.querySelectorAll(`#${box} .together`), (list) => list.getClientRects().length),
          id,
        );
      let lines = await listLines('copy-facts');
      check(lines.length === 1 && lines[0] === 1, 'the records that differ are listed on one line', lines);
      state = await copyNow(browser);
      check(
        state.guided.includes(`Copied: ${differing} of the 95 map records in data.bin changed: records `),
        'the copy says how many records it changed',
        state.guided,
      );
      lines = await listLines('guided-result');
      check(lines.length === 1 && lines[0] === 1, 'the records it changed are listed on one line', lines);
      await browser.run(PAINTED);
      await browser.screenshot(shot('record-count'), true);
      check(state.copyFacts.includes('in step'), 'after it, the page says the two files are in step', state.copyFacts);
      checkSaved(await savedFile(browser, 'data.bin', '#guided-result'), 'data.bin', linux.after['data.bin']);
      state = await copyNow(browser);
      check(
        state.guided.includes('already in step, so none of the 95 map records in data.bin changed'),
        'a copy again says the files were already in step',
        state.guided,
      );
      check(state.guidedOffered.length === 0, 'and offers nothing to save', JSON.stringify(state.guidedOffered));
      // Into the PC file, whose spare bytes the copy sets to zero.
      await browser.click('input[name="direction"][value="mac-to-pc"]');
      state = await copyNow(browser);
      check(
        state.guided.includes('none of the 95 map records in game.exe changed') && state.guided.includes('spare bytes'),
        'a copy into the PC file in step tells that only its spare bytes changed',
        state.guided,
      );
    },
  },
  {
    name: 'ShortFileQuestioned',
    title: 'a file shorter than its table is questioned beside Copy, and Copy asks once before it extends it',
    run: async (browser, urls) => {
      const picture = { name: 'picture.png', size: 280, seed: 24 };
      const line = '1 game.exe picture.png 1\n';
      const linux = linuxRun([GAME, picture], [line + '3\n']);
      const end = tableEnd('mac').toLocaleString('en-US');
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, picture);
      await browser.click('input[name="direction"][value="pc-to-mac"]');
      await browser.click('input[name="variant"][value="original"]');
      let state = await browser.run(PAGE_STATE);
      check(
        state.copyFacts.includes('picture.png has 280 bytes') &&
          state.copyFacts.includes(`ends at byte ${end}`) &&
          state.copyFacts.includes('extend'),
        'beside Copy the page says what the file lacks and that the copy would extend it',
        state.copyFacts,
      );
      await browser.screenshot(shot('short-file-questioned'), true);
      await browser.run(ANSWER_QUESTIONS, false);
      const typed = state.transcript;
      await browser.click('#copy');
      await sleep(300);
      state = await browser.run(PAGE_STATE);
      checkText(state.transcript, typed, 'answered No, nothing is typed');
      await browser.run(ANSWER_QUESTIONS, true);
      state = await copyNow(browser);
      const asked = await browser.run(ASKED);
      check(
        asked.length === 2 && asked.every((question) => question.includes('picture.png has 280 bytes')),
        'Copy asks once each time, naming the file and its size',
        JSON.stringify(asked),
      );
      check(state.transcript.slice(typed.length).startsWith(line), 'answered Yes, the copy is made');
      checkSaved(await savedFile(browser, picture.name, '#guided-result'), picture.name, linux.after[picture.name]);
    },
  },
  {
    name: 'SaveNoteSaysWhatNext',
    title: 'after a save the page says, by its name, what to do with the file',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, DATA);
      await guidedCopy(browser, 'pc-to-mac', 'original');
      await savedFile(browser, 'data.bin', '#guided-result');
      const state = await shownAfterPaint(browser);
      for (const [words, where] of [
        [state.guided, 'beside Copy'],
        [state.saveNote, 'in the save area'],
      ]) {
        check(
          words.includes("put it in place of the game's own data.bin") ||
            words.includes("Put it in place of the game's own data.bin"),
          `${where} the page says to put data.bin in place of the game's own`,
          words,
        );
        check(words.includes('keep the old one until the game runs right'), `${where} it says to keep the old one`);
      }
      await browser.screenshot(shot('note-after-save'), true);
    },
  },
  {
    name: 'SaveInViewOnPhone',
    title: 'after a copy on a phone or a narrow window, 320 to 447 pixels wide, its Save is in view',
    run: async (browser, urls) => {
      const longData = { name: 'Map-Data-Of-The-Mac-Edition-With-A-Long-Name.bin', size: DATA.size, seed: DATA.seed };
      for (const [width, height, mac] of [
        [390, 844, longData],
        [447, 640, DATA],
        [320, 640, DATA],
        [360, 640, longData],
      ]) {
        for (const how of ['clicked', 'pressed as a Mac mouse does, without focus']) {
          await browser.resize(width, height);
          await openPage(browser, urls.file);
          await fillSlots(browser, GAME, mac);
          if (how === 'clicked') {
            await guidedCopy(browser, 'pc-to-mac', 'original');
          } else {
            await browser.click('input[name="direction"][value="pc-to-mac"]');
            await browser.click('input[name="variant"][value="original"]');
            await browser.run(PRESS_WITHOUT_FOCUS, '#copy');
            await waitFor(browser, (s) => s.guidedOffered.length > 0, 'the result of the copy');
          }
          const seen = await soon(
            () => browser.run(SEEN, '#guided-result button'),
            (inView) => inView,
            1000,
          );
          check(seen, `at ${width}x${height}, after a copy into ${mac.name}, Copy ${how}, its Save is in view`);
          if (width === 390 && how === 'clicked') {
            await browser.screenshot(shot('phone-after-copy'), true);
          }
          await savedFile(browser, mac.name, '#guided-result'); // so that leaving asks nothing
        }
      }
    },
  },
  {
    name: 'FailedCopyAfterChange',
    title: "a failed copy into a file an earlier copy changed: told as changing nothing, in words that stay the tool's",
    run: async (browser, urls) => {
      const small = { name: 'small.exe', size: 1000, seed: 25, program: true };
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, DATA);
      await guidedCopy(browser, 'pc-to-mac', 'original');
      await browser.run(DROP, [small], '#pc-slot');
      await waitFor(browser, (s) => slotShows(s.slots[0], small.name), 'the short PC file in its slot');
      let state = await copyNow(browser);
      const failed = state.guided;
      check(
        failed.startsWith('The copy changed nothing. The tool said:') && failed.includes('PC file'),
        "the failed copy is told as changing nothing, in the tool's own words",
        failed,
      );
      check(JSON.stringify(state.offered) === '["data.bin"]', "the earlier copy's change is still offered");
      // The tool answering on at the console leaves the quote as it was.
      await browser.click('#answer');
      await typeAnswers(browser, ['9']);
      state = await waitFor(
        browser,
        (s) => s.output.includes('Invalid entry') && /\[3\]\? \n?$/.test(s.output),
        'the menu',
      );
      checkText(state.guided, failed, "the failed copy's words stay as the tool said them");
    },
  },
  {
    name: 'SaveWordsFollowTheFile',
    title: "a save's words go once the file changes again or is replaced; the file just saved added back asks nothing",
    run: async (browser, urls) => {
      const otherData = { name: DATA.name, size: DATA.size, seed: 26 };
      await openPage(browser, urls.file);
      await browser.run(ANSWER_QUESTIONS, true);
      await fillSlots(browser, GAME, DATA);
      await guidedCopy(browser, 'pc-to-mac', 'original');
      await savedFile(browser, 'data.bin', '#guided-result');
      // The very file just saved, added back: no question.
      await browser.run(DROP, [DATA_AS_COPIED]);
      await waitFor(browser, (s) => s.guided.includes('you added since'), 'the saved file added back');
      check((await browser.run(ASKED)).length === 0, 'the file just saved, added back, asks nothing');
      // Changed again by a copy: the save's words go.
      let state = await guidedCopy(browser, 'pc-to-mac', 'ostrel');
      check(!state.guided.includes('handed to'), 'beside Copy the save is no longer told', state.guided);
      check(!state.saveNote.includes('handed to'), 'nor in the save area', state.saveNote);
      await savedFile(browser, 'data.bin', '#guided-result');
      // Replaced by another file: the save's words go, and the replace asked.
      await browser.run(DROP, [otherData]);
      state = await waitFor(browser, (s) => s.guided.includes('replaced since'), 'data.bin replaced');
      const asked = await browser.run(ASKED);
      check(
        asked.length === 1 && asked[0].startsWith('Another file named data.bin'),
        'another file of the name asks once',
        JSON.stringify(asked),
      );
      check(!state.saveNote.includes('handed to'), "the replaced file's save is no longer told", state.saveNote);
      check(!state.guided.includes('handed to'), 'nor beside Copy', state.guided);
    },
  },
  {
    name: 'PasteAfterTypedText',
    title: 'lines pasted after text typed in the answer field go with it, nothing lost',
    skip: { firefox: 'a paste made by a script carries no text in this browser' },
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await browser.run(DROP, [GAME, DATA]);
      await waitFor(browser, (s) => s.folder.length === 2, 'the files in the folder');
      await browser.run(TYPED_IN_ANSWER, '1 game');
      const left = await browser.run(PASTE, '.exe\ndata.bin 1\n3');
      check(left === '3', 'the unfinished pasted line stays in the answer field', left);
      const state = await waitFor(browser, (s) => s.transcript.includes('data.bin 1\n'), 'the pasted lines');
      check(state.transcript.includes('? 1 game.exe\n'), 'the typed text and the pasted line go as one line');
      checkText(state.offered.join(), 'data.bin', 'the copy is made');
      await savedFile(browser, 'data.bin');
    },
  },
  {
    name: 'SizesInAGermanBrowser',
    title: 'sizes read 700,000 where the browser writes numbers as 700.000',
    run: async (browser, urls) => {
      const picture = { name: 'picture.png', size: 1280, seed: 27 };
      await openPage(browser, urls.file);
      await browser.run(GERMAN_NUMBERS);
      const state = await fillSlots(browser, GAME, picture);
      checkText(state.slots[0], 'game.exe, 700,000 bytes', 'the PC slot writes its size with commas');
      checkText(
        JSON.stringify(state.folder.find((row) => row[0] === GAME.name)),
        '["game.exe","700,000"]',
        "the folder's list writes it so too",
      );
      await browser.click('input[name="direction"][value="pc-to-mac"]');
      await browser.click('input[name="variant"][value="original"]');
      const facts = (await browser.run(PAGE_STATE)).copyFacts;
      check(facts.includes('1,280 bytes') && facts.includes('1,355,963'), 'beside Copy too', facts);
    },
  },
  {
    name: 'DragLeavesWithLeaveSkipped',
    title: 'a drag that leaves the window from inside a slot ends the sign though the engine skipped a dragleave',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      // Entered a slot and its file line, the dragleave of each element left
      // behind skipped, as an engine may under a fast move; then out over an
      // edge of the window, where the engine gives the place.
      for (const [x, y, edge] of [
        [0, 150, 'left'],
        [200, 0, 'top'],
      ]) {
        await browser.run(DRAG_STEP, 'dragenter', 'html', null, 200, 5);
        await browser.run(DRAG_STEP, 'dragenter', '#mac-slot', 'html', 400, 150);
        let shown = await browser.run(DRAG_STEP, 'dragenter', '#mac-slot-file', '#mac-slot', 400, 160);
        check(shown.sign && JSON.stringify(shown.marked) === '["mac-slot"]', 'inside the slot it is marked');
        shown = await browser.run(DRAG_STEP, 'dragleave', '#mac-slot-file', null, x, y);
        check(
          !shown.sign && shown.marked.length === 0,
          `leaving over the ${edge} edge ends the sign and the mark`,
          JSON.stringify(shown),
        );
      }
    },
  },
];
