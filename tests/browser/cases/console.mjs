// The console: dialogues typed key by key, ahead on one line and pasted,
// a failing copy, an input method's Enter, its last line kept in view, and
// lines longer than it takes.

import path from 'node:path';
import {
  BIG_GAME,
  DATA,
  GAME,
  atPrompt,
  check,
  checkBytes,
  checkSaved,
  checkText,
  dropFiles,
  linuxRun,
  openPage,
  options,
  savedFile,
  shownAfterPaint,
  skip,
  sleep,
  soon,
  typeAnswers,
  viewSoon,
  waitFor,
} from '../harness.mjs';
import {
  CHANGES_REBUILT,
  CONSOLE_SCROLL,
  COUNT_CHANGES_REBUILT,
  ENTER_WHILE_COMPOSING,
  FOCUS_CONSOLE,
  IN_VIEW,
  PAGE_STATE,
  PASTE,
  SYNTHETIC_PASTE_CARRIES_TEXT,
} from '../in-page.mjs';

/* global document */

const NO_SYNTHETIC_PASTE = 'a paste made by a script carries no text in this browser';
// What the tool prints for each wrong answer at its menu.
const ANSWERED_WRONG = '\nSorry, Invalid entry! \nPC to Mac [1] or Mac to PC [2] or exit [3]? \n';

// Run in the page: the nodes the transcript holds, and the elements of the
// whole page.
const NODES = () => ({
  transcript: document.getElementById('transcript').childNodes.length,
  page: document.getElementsByTagName('*').length,
});
// Run in the page: the answer field's note, its value's length and its
// maxlength.
const ANSWER_FIELD = () => {
  const answer = document.getElementById('answer');
  const note = document.getElementById('answer-note');
  return {
    note: note ? note.textContent.trim() : '',
    length: answer.value.length,
    room: answer.maxLength,
  };
};
// Run in the page: pastes `piece` repeated `count` times, then `end`.
const PASTE_REPEATED = (piece, count, end) => PASTE(piece.repeat(count) + end);
// Run in the page: sets the answer field's value as a script may, past its
// maxlength.
const SET_ANSWER = (piece, count) => {
  document.getElementById('answer').value = piece.repeat(count);
};

export const cases = [
  {
    name: 'TypedKeyByKeyThenAhead',
    title: 'from file://: PC to Mac typed key by key, then start again and Mac to PC typed ahead',
    run: async (browser, urls) => {
      const first = '1\ngame.exe\ndata.bin\n2\n3\n';
      const second = '2 game.exe data.bin 2 3\n';
      const linux = linuxRun([GAME, DATA], [first, second]);
      const afterFirst = linuxRun([GAME, DATA], [first]);
      await openPage(browser, urls.file);
      await dropFiles(browser, [GAME, DATA]);
      let state = await typeAnswers(browser, ['1', 'game.exe', 'data.bin', '2']);
      state = await waitFor(browser, (s) => s.offered.length > 0, 'a file offered for saving');
      check(JSON.stringify(state.offered) === '["data.bin"]', 'only the Mac file is offered', state.offered);
      check(state.changes.includes('data.bin has changed.'), 'the page says which file changed', state.changes);
      checkSaved(await savedFile(browser, 'data.bin'), 'data.bin', afterFirst.after['data.bin']);
      await browser.screenshot(path.join(options.out, `${options.browser}-after-copy.png`));
      await browser.click('#answer');
      state = await typeAnswers(browser, ['3']);
      state = await waitFor(browser, (s) => s.ended, 'the end of the session');
      checkText(state.output, linux.outputs[0], 'the first session prints what the Linux tool prints');
      check(state.focused === 'start-again', 'the focus moves to Start again', state.focused);
      await browser.enter();
      await waitFor(browser, (s) => !s.ended && atPrompt(0)(s), 'the second session');
      state = await shownAfterPaint(browser);
      check(state.focused === 'answer', 'the answer field has the focus in the second session', state.focused);
      await typeAnswers(browser, [second.trim()]);
      state = await waitFor(browser, (s) => s.ended, 'the end of the second session');
      checkText(state.output, linux.outputs[1], 'the second session prints what the Linux tool prints');
      // data.bin is as it was saved in the first session.
      check(
        JSON.stringify(state.offered) === '["game.exe"]',
        'the file changed since its save is offered',
        state.offered,
      );
      check(state.changes.startsWith('game.exe has changed'), 'the page says which file needs saving', state.changes);
      checkBytes(
        afterFirst.after['data.bin'],
        linux.after['data.bin'],
        'the data.bin saved in the first session is the last',
      );
      checkSaved(await savedFile(browser, 'game.exe'), 'game.exe', linux.after['game.exe']);
    },
  },
  {
    name: 'TypedAheadFrom64MBFile',
    title: 'one line typed ahead copies from a 64 MB PC file',
    run: async (browser, urls) => {
      const input = '1 big-game.exe data.bin 1 3\n';
      const linux = linuxRun([BIG_GAME, DATA], [input]);
      await openPage(browser, urls.file);
      await dropFiles(browser, [BIG_GAME, DATA]);
      await typeAnswers(browser, [input.trim()]);
      const state = await waitFor(browser, (s) => s.ended, 'the end of the session', 60000);
      checkText(state.output, linux.outputs[0], 'the tool prints what the Linux tool prints');
      check(JSON.stringify(state.offered) === '["data.bin"]', 'only the Mac file is offered', state.offered);
      checkSaved(await savedFile(browser, 'data.bin'), 'data.bin', linux.after['data.bin']);
    },
  },
  {
    name: 'PastedLines',
    title: 'lines pasted at once are sent one by one, the unfinished last one kept for editing',
    skip: { firefox: NO_SYNTHETIC_PASTE },
    run: async (browser, urls) => {
      const input = '1 game.exe\ndata.bin 1\n3\n';
      const linux = linuxRun([GAME, DATA], [input]);
      await openPage(browser, urls.file);
      if (!(await browser.run(SYNTHETIC_PASTE_CARRIES_TEXT))) {
        skip(NO_SYNTHETIC_PASTE);
      }
      await dropFiles(browser, [GAME, DATA]);
      const left = await browser.run(PASTE, '1 game.exe\r\ndata.bin 1\n3');
      check(left === '3', 'the unfinished line stays in the answer field', left);
      let state = await waitFor(browser, (s) => s.transcript.includes('data.bin 1\n'), 'the pasted lines');
      check(state.transcript.includes('? 1 game.exe\n'), 'the first pasted line is echoed at the prompt');
      await browser.enter();
      state = await waitFor(browser, (s) => s.ended, 'the end of the session');
      checkText(state.output, linux.outputs[0], 'the tool prints what the Linux tool prints');
      checkSaved(await savedFile(browser, 'data.bin'), 'data.bin', linux.after['data.bin']);
    },
  },
  {
    name: 'MissingFile',
    title: 'a missing file: the message, the notice, the menu goes on, nothing is offered',
    run: async (browser, urls) => {
      const input = '1\nnone.exe\ndata.bin\n3\n';
      const linux = linuxRun([DATA], [input]);
      await openPage(browser, urls.file);
      await dropFiles(browser, [DATA]);
      // A screen reader hears the changes area again whenever it is rebuilt.
      await browser.run(COUNT_CHANGES_REBUILT);
      let state = await typeAnswers(browser, ['1', 'none.exe', 'data.bin']);
      state = await waitFor(browser, atPrompt(state.output.length), 'the menu after the failure');
      check(
        state.output.endsWith(
          "Oops, couldn't open the PC file! I'm sorry things didn't work out. \n\n" +
            'PC to Mac [1] or Mac to PC [2] or exit [3]? ',
        ),
        'the message and the notice, then the menu',
      );
      await typeAnswers(browser, ['3']);
      state = await waitFor(browser, (s) => s.ended, 'the end of the session');
      checkText(state.output, linux.outputs[0], 'the tool prints what the Linux tool prints');
      check(state.offered.length === 0, 'nothing is offered for saving', state.offered);
      check(state.changes === 'No file has changed yet.', 'the page says nothing changed', state.changes);
      check((await browser.run(CHANGES_REBUILT)) === 0, 'the changes area is never rebuilt meanwhile');
    },
  },
  {
    name: 'ConsoleKeepsLastLineInView',
    title:
      'the console keeps its last line in view as the save area grows, at the end and resized, and scrolls by keyboard',
    run: async (browser, urls) => {
      const input = '1 game.exe data.bin 1\n2 game.exe data.bin 2\n3\n';
      const linux = linuxRun([GAME, DATA], [input]);
      await openPage(browser, urls.file);
      await dropFiles(browser, [GAME, DATA]);
      await typeAnswers(browser, ['1 game.exe data.bin 1']);
      await waitFor(browser, (s) => s.offered.length === 1, 'one file offered');
      await typeAnswers(browser, ['2 game.exe data.bin 2']);
      let state = await waitFor(browser, (s) => s.offered.length === 2, 'two files offered');
      await sleep(100);
      let view = await soon(
        () => browser.run(IN_VIEW),
        (seen) => seen.prompt && seen.answer,
      );
      check(
        view.prompt && view.answer,
        'the prompt and the answer field in view with two files offered',
        JSON.stringify(view),
      );
      await typeAnswers(browser, ['3']);
      state = await waitFor(browser, (s) => s.ended, 'the end of the session');
      checkText(state.output, linux.outputs[0], 'the tool prints what the Linux tool prints');
      view = await viewSoon(browser);
      check(view.prompt, 'the last line in view at the end of the session', JSON.stringify(view));
      await browser.screenshot(path.join(options.out, `${options.browser}-session-end-two-changed.png`), true);
      await browser.resize(1440, 900);
      await sleep(200);
      await browser.resize(1280, 720);
      await sleep(200);
      check((await viewSoon(browser)).prompt, 'the last line in view after the window is resized');
      const box = await browser.run(FOCUS_CONSOLE);
      check(box.focused, 'the console can take the focus');
      if (box.scrolls) {
        await browser.press('Home');
        await sleep(300);
        const top = await soon(
          () => browser.run(CONSOLE_SCROLL),
          (scrolled) => scrolled === 0,
        );
        check(top === 0, 'Home scrolls the console to its top', String(top));
        await browser.press('End');
        await sleep(300);
        check((await viewSoon(browser)).prompt, 'End scrolls it back to its last line');
      }
    },
  },
  {
    name: 'LongLines',
    title:
      'a line of a million characters is refused with a note, pasted or sent; one as long as the field takes, ' +
      'and a paste of many lines, are answered in a few nodes each',
    run: async (browser, urls) => {
      const MILLION = 1 << 20;
      const page = await openPage(browser, urls.file);
      await browser.click('#answer');
      const at = await browser.run(NODES);
      const room = (await browser.run(ANSWER_FIELD)).room;
      const fits = check(room > 0, 'the answer field has a maxlength', String(room));
      const refused = (what, length) =>
        `${what}: ${length.toLocaleString('en-US')} characters, and the answer field takes at most ` +
        `${room.toLocaleString('en-US')} at a time.`;
      const pastes = await browser.run(SYNTHETIC_PASTE_CARRIES_TEXT);
      if (pastes) {
        const left = await browser.run(PASTE_REPEATED, 'x', MILLION, '\n3');
        check(left === '', 'nothing of the paste is left in the answer field', `${left.length} characters`);
        const field = await browser.run(ANSWER_FIELD);
        checkText(field.note, refused('Not pasted', MILLION + 2), 'the page says why the paste was refused');
      }
      // WebKit's field holds at most 524,288 characters, even from a script.
      await browser.run(SET_ANSWER, 'x', MILLION);
      const set = (await browser.run(ANSWER_FIELD)).length;
      await browser.enter();
      let state = await browser.run(PAGE_STATE);
      let field = await browser.run(ANSWER_FIELD);
      checkText(field.note, refused('Not sent', set), 'the page says why the line was not sent');
      check(field.length === set && set > room, 'the line stays in the answer field', String(field.length));
      checkText(state.transcript, page.transcript, 'nothing is sent to the tool');
      await browser.screenshot(path.join(options.out, `${options.browser}-long-line-refused.png`), true);
      check(
        JSON.stringify(await browser.run(NODES)) === JSON.stringify(at),
        'the page holds the nodes it held',
        JSON.stringify([at, await browser.run(NODES)]),
      );
      if (!fits) {
        return;
      }
      // Typed up to as long a line as the field takes, and on past it: the
      // browser stops the typing at the maxlength.
      await browser.run(SET_ANSWER, 'x', room - 1);
      await browser.type('x');
      field = await browser.run(ANSWER_FIELD);
      check(field.note === '', 'the note goes once the person types on', field.note);
      await browser.type('x');
      field = await browser.run(ANSWER_FIELD);
      check(field.length === room, 'typing stops at the maxlength', String(field.length));
      await browser.enter();
      let input = 'x'.repeat(room) + '\n';
      state = await waitFor(
        browser,
        (s) => s.output.length >= page.output.length + room * ANSWERED_WRONG.length,
        'the answers to the long line',
      );
      const afterLine = await browser.run(NODES);
      check(
        afterLine.transcript === at.transcript + 2 && afterLine.page === at.page + 1,
        'the line adds its echo and one text of the tool’s answers',
        JSON.stringify([at, afterLine]),
      );
      if (pastes) {
        // Lines of one wrong answer each, as many as the field takes.
        const count = room >> 1;
        await browser.run(PASTE_REPEATED, 'x\n', count, '');
        input += 'x\n'.repeat(count);
        const printed = state.output.length;
        state = await waitFor(
          browser,
          (s) => s.output.length >= printed + count * ANSWERED_WRONG.length,
          'the answers to the pasted lines',
        );
        const afterPaste = await browser.run(NODES);
        check(
          afterPaste.transcript === afterLine.transcript + 2 * count,
          'each pasted line adds its echo and one text of the tool’s answer',
          JSON.stringify([afterLine, afterPaste]),
        );
      }
      await typeAnswers(browser, ['3']);
      state = await waitFor(browser, (s) => s.ended, 'the end of the session');
      checkText(state.output, linuxRun([], [input + '3\n']).outputs[0], 'the tool prints what the Linux tool prints');
    },
  },
  {
    name: 'EnterWhileComposing',
    title: 'Enter while an input method composes sends nothing',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await browser.click('#answer');
      const before = await browser.run(PAGE_STATE);
      const value = await browser.run(ENTER_WHILE_COMPOSING, 'ü');
      await sleep(300);
      const after = await browser.run(PAGE_STATE);
      checkText(after.transcript, before.transcript, 'nothing is sent');
      checkText(value, 'ü', 'the word being composed stays in the field');
    },
  },
];
