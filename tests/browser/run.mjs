// The web edition's page in one headless browser, used as a user uses it:
// files dropped on it, answers typed key by key or ahead on one line, the
// changed file saved. Everything the tool prints and every saved file must
// equal what the Linux tool prints and makes from the same files and answers.
//
// node run.mjs --browser chromium|firefox|webkit --page FOLDER
//              --linux-tool PATH --out FOLDER [--only TEXT]
//
// --only runs just the cases whose names hold TEXT; without it, so does the
// environment variable MAP_DATA_TOOL_BROWSER_ONLY where it is set. An
// option it does not know is an error.

import { spawnSync } from 'node:child_process';
import {
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  symlinkSync,
  truncateSync,
  writeFileSync,
} from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { openBrowser } from './browsers.mjs';
import { fixtureBytes } from './fixtures.mjs';

const USAGE =
  'usage: node run.mjs --browser chromium|firefox|webkit --page FOLDER --linux-tool PATH ' +
  '--out FOLDER [--only TEXT]';
const KNOWN = ['browser', 'page', 'linux-tool', 'out', 'only'];
const options = {};
function usage(problem) {
  console.error(`run.mjs: ${problem}\n${USAGE}`);
  process.exit(2);
}
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].startsWith('--') ? process.argv[i].slice(2) : null;
  if (!KNOWN.includes(name)) {
    usage(`unknown option ${process.argv[i]}`);
  }
  if (i + 1 >= process.argv.length || process.argv[i + 1].startsWith('--')) {
    usage(`--${name} needs a value`);
  }
  if (name in options) {
    usage(`--${name} given twice`);
  }
  options[name] = process.argv[i + 1];
}
if (!('only' in options) && process.env.MAP_DATA_TOOL_BROWSER_ONLY) {
  options.only = process.env.MAP_DATA_TOOL_BROWSER_ONLY;
}
for (const name of ['browser', 'page', 'linux-tool', 'out']) {
  if (!options[name]) {
    usage(`--${name} is missing`);
  }
}

// The page takes a file of at most this size.
const SIZE_LIMIT = 256 * 1024 * 1024;
const SIZE_LIMIT_TEXT = '256 MiB';

const GAME = { name: 'game.exe', size: 700000, seed: 11 };
const DATA = { name: 'data.bin', size: 1400000, seed: 12 };
const BIG_GAME = { name: 'big-game.exe', size: 64 * 1024 * 1024, seed: 13 };

// What the Linux tool prints and leaves in its folder for `files` and
// `input`, run once per session.
function linuxRun(files, sessions) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-web-'));
  try {
    for (const file of files) {
      writeFileSync(path.join(folder, file.name), fixtureBytes(file.size, file.seed));
    }
    const outputs = sessions.map((input) => {
      const run = spawnSync(path.resolve(options['linux-tool']), [], { cwd: folder, input });
      if (run.status !== 0) {
        throw new Error(`the Linux tool exited with ${run.status}`);
      }
      return run.stdout.toString('utf8');
    });
    const after = {};
    for (const file of files) {
      after[file.name] = readFileSync(path.join(folder, file.name));
    }
    return { outputs, after };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// In the page ---------------------------------------------------------------

const PAGE_STATE = `() => {
  const transcript = document.getElementById('transcript');
  let output = '';
  for (const node of transcript.childNodes) {
    if (node.nodeType === Node.TEXT_NODE) output += node.data;
  }
  return {
    output,
    transcript: transcript.textContent,
    focused: document.activeElement ? (document.activeElement.id || document.activeElement.outerHTML.slice(0, 80)) : "",
    ended: !document.getElementById('session-end').hidden,
    offered: Array.from(document.querySelectorAll('#changes button'), (b) => b.dataset.name),
    described: (document.getElementById(document.getElementById('answer').getAttribute('aria-describedby')) ||
      { textContent: '' }).textContent,
    guided: document.getElementById('guided-result').textContent,
    guidedOffered: Array.from(document.querySelectorAll('#guided-result button'), (b) => b.dataset.name),
    copyWhy: document.getElementById('copy-why').textContent,
    copyDisabled: document.getElementById('copy').getAttribute('aria-disabled') === 'true',
    problems: Array.from(document.querySelectorAll('#file-problems p'), (p) => p.textContent),
    slots: ['pc-slot-file', 'mac-slot-file'].map((id) => document.getElementById(id).textContent),
    slotNotes: ['pc-slot-note', 'mac-slot-note'].map((id) => (document.getElementById(id) || { textContent: '' }).textContent),
    saveNote: document.getElementById('save-note').textContent,
    noScripts: !document.getElementById('no-scripts').hidden,
    changes: document.getElementById('changes').textContent.trim(),
    folder: Array.from(document.querySelectorAll('#folder-files tr'),
      (row) => Array.from(row.cells, (cell) => cell.textContent)),
    resources: performance.getEntriesByType('resource').map((entry) => entry.name),
  };
}`;

const DROP = `async (files, selector) => {
  const fixtureBytes = ${fixtureBytes};
  const transfer = new DataTransfer();
  for (const file of files) {
    transfer.items.add(new File([fixtureBytes(file.size, file.seed)], file.name));
  }
  document.querySelector(selector || 'body').dispatchEvent(
    new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
}`;

// Keeps each download the page starts, instead of starting it.
const CATCH_SAVES = `() => {
  window.saved = [];
  const makeUrl = URL.createObjectURL;
  let lastBlob = null;
  URL.createObjectURL = (blob) => { lastBlob = blob; return makeUrl.call(URL, blob); };
  HTMLAnchorElement.prototype.click = function () {
    window.saved.push({ name: this.download, href: this.href, blob: lastBlob });
  };
}`;

// The page reads a file back before it starts its download: that may take
// a moment.
const TAKE_SAVED = `async () => {
  for (let i = 0; i < 200 && window.saved.length === 0; i++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const saved = window.saved.shift();
  if (!saved) return null;
  const bytes = new Uint8Array(await saved.blob.arrayBuffer());
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return { name: saved.name, href: saved.href.slice(0, 5), base64: btoa(binary) };
}`;

// Checks ---------------------------------------------------------------------

let failures = 0;
function check(condition, what, detail = '') {
  if (!condition) {
    failures++;
    console.log(`    FAILED: ${what}${detail ? `\n      ${detail}` : ''}`);
  }
}

// A case that cannot run in this browser says why and ends as skipped.
class Skipped extends Error {}
function skip(why) {
  throw new Skipped(why);
}

// Where the tables lie, to tell in which record a byte lies: the PC table
// for each kind of map data, and the Mac table.
const RECORD_BYTES = 197;
const TABLES = [
  { name: 'the PC table of the original map data', start: 604080, stride: 200 },
  { name: 'the PC table of the Ostrel map data', start: 630784, stride: 200 },
  { name: 'the Mac table', start: 1337248, stride: RECORD_BYTES },
];
function placeOf(position) {
  for (const table of TABLES) {
    const offset = position - table.start;
    if (offset >= 0 && offset < 95 * table.stride) {
      const record = Math.floor(offset / table.stride);
      return offset % table.stride < RECORD_BYTES
        ? `record ${record} of ${table.name}`
        : `the spare bytes after record ${record} of ${table.name}`;
    }
  }
  return 'no table';
}

// Bytes compared: where they first differ, in which record, and both sizes.
function checkBytes(actual, expected, what) {
  const common = Math.min(actual.length, expected.length);
  let first = -1;
  for (let i = 0; i < common && first < 0; i++) {
    if (actual[i] !== expected[i]) {
      first = i;
    }
  }
  if (first < 0 && actual.length === expected.length) {
    return check(true, what);
  }
  const at = first >= 0 ? first : common;
  check(
    false,
    what,
    `first different at byte ${at}, in ${placeOf(at)}: ` +
      `${first >= 0 ? `0x${actual[at].toString(16)} where 0x${expected[at].toString(16)} should be` : 'one ends'}; ` +
      `it holds ${actual.length} bytes, it should hold ${expected.length}`,
  );
}

// Text compared: the first line that differs, as each has it.
function checkText(actual, expected, what) {
  if (actual === expected) {
    return check(true, what);
  }
  const got = actual.split('\n');
  const wanted = expected.split('\n');
  let line = 0;
  while (line < got.length && line < wanted.length && got[line] === wanted[line]) {
    line++;
  }
  const show = (lines) => (line < lines.length ? JSON.stringify(lines[line]) : '(no such line)');
  check(
    false,
    what,
    `first different at line ${line + 1}:\n        it is     ${show(got)}` + `\n        it should ${show(wanted)}`,
  );
}

async function waitFor(browser, test, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const state = await browser.run(PAGE_STATE);
    if (test(state)) {
      return state;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}; the page shows:\n${state.transcript}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const atPrompt = (length) => (state) => state.output.length > length && /(\? |--> )$/.test(state.output);

// Where the page stands on opening.
const OPENING = `() => {
  const seen = (element) => {
    const rect = element.getBoundingClientRect();
    return rect.height > 0 && rect.top >= 0 && rect.bottom <= innerHeight;
  };
  const answer = document.getElementById('answer');
  return { scrollY: Math.round(scrollY), answerInWindow: seen(answer),
    top: ['h1', '#guided-heading', '#pc-slot'].every((selector) => seen(document.querySelector(selector))) };
}`;

async function openPage(browser, url) {
  const start = Date.now();
  await browser.goto(url);
  const state = await waitFor(browser, atPrompt(0), 'the first prompt');
  console.log(`    the first prompt after ${Date.now() - start} ms`);
  // Where the window shows the console beside the guided copy, the answer
  // field has the focus; elsewhere the page opens at its top.
  const opening = await browser.run(OPENING);
  if (opening.answerInWindow) {
    check(state.focused === 'answer', 'the answer field has the focus at the start', state.focused);
  } else {
    check(
      state.focused !== 'answer' && opening.scrollY === 0,
      'the page opens at its top, nothing focused',
      `${state.focused}, scrolled by ${opening.scrollY}`,
    );
  }
  check(!state.noScripts, 'the message for scripts that did not start is gone');
  await browser.run(CATCH_SAVES);
  return state;
}

async function dropFiles(browser, files) {
  await browser.run(DROP, files);
  const names = files.map((file) => file.name).sort();
  const state = await waitFor(
    browser,
    (s) => names.every((n) => s.folder.some((row) => row[0] === n)),
    'the dropped files in the listing',
  );
  for (const file of files) {
    const row = state.folder.find((r) => r[0] === file.name);
    check(row[1] === file.size.toLocaleString('en-US'), `${file.name} is listed with its size`, row[1]);
  }
  check(state.focused === 'answer', 'the answer field has the focus after the drop', state.focused);
}

// Types each answer once the tool waits for it; returns the page's state
// after the last. `answers` are lines, each typed key by key and sent with
// Enter.
async function typeAnswers(browser, answers) {
  let state = await browser.run(PAGE_STATE);
  let transcript = state.transcript;
  for (const [i, answer] of answers.entries()) {
    check(state.focused === 'answer', `the focus is on the answer field before answer ${i + 1}`, state.focused);
    await browser.type(answer);
    await browser.enter();
    transcript += answer + '\n';
    if (i + 1 < answers.length) {
      const printed = state.output.length;
      state = await waitFor(browser, atPrompt(printed), `the prompt after "${answer}"`);
      check(state.transcript.startsWith(transcript), `"${answer}" is echoed where it was typed`);
      check(
        state.described ===
          state.output
            .slice(printed)
            .split(/\n\s*\n/)
            .pop()
            .trim(),
        `the answer field is described by the prompt after "${answer}"`,
        JSON.stringify(state.described),
      );
      transcript = state.transcript;
    }
  }
  return state;
}

async function savedFile(browser, name, where = '#changes') {
  await browser.click(`${where} button[data-name="${name}"]`);
  return browser.run(TAKE_SAVED);
}

function checkSaved(saved, name, expected) {
  check(saved !== null && saved.name === name, `${name} is saved under its own name`, saved && saved.name);
  if (saved) {
    check(saved.href === 'blob:', 'it is saved from the page itself', saved.href);
    checkBytes(Buffer.from(saved.base64, 'base64'), expected, `the saved ${name} holds the bytes the Linux tool makes`);
  }
}

// The cases -----------------------------------------------------------------

const cases = [];

cases.push([
  'from file://: PC to Mac typed key by key, then start again and Mac to PC typed ahead',
  async (browser, urls) => {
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
    state = await waitFor(browser, (s) => !s.ended && atPrompt(0)(s), 'the second session');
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
]);

cases.push([
  'from 127.0.0.1: Mac to PC typed key by key, and no request after the page has loaded',
  async (browser, urls, server) => {
    const input = '2\ngame.exe\ndata.bin\n1\n3\n';
    const linux = linuxRun([GAME, DATA], [input]);
    const loadedState = await openPage(browser, urls.server);
    const served = server.log.length;
    const requested = browser.requests ? browser.requests.length : 0;
    check(
      server.log.length > 0 && server.log.every((entry) => entry.startsWith('GET ' + PAGE_PATH)),
      'the page loads only from its own folder',
      server.log.join(', '),
    );
    await dropFiles(browser, [GAME, DATA]);
    await typeAnswers(browser, ['2', 'game.exe', 'data.bin', '1', '3']);
    let state = await waitFor(browser, (s) => s.ended, 'the end of the session');
    checkText(state.output, linux.outputs[0], 'the tool prints what the Linux tool prints');
    check(JSON.stringify(state.offered) === '["game.exe"]', 'only the PC file is offered', state.offered);
    checkSaved(await savedFile(browser, 'game.exe'), 'game.exe', linux.after['game.exe']);
    state = await browser.run(PAGE_STATE);
    check(
      server.log.length === served,
      'the server sees no request after the load',
      server.log.slice(served).join(', '),
    );
    if (browser.requests) {
      // A data: URL carries its bytes in itself (Firefox loads a font of its
      // own so); anything else would reach out.
      const after = browser.requests.slice(requested).filter((url) => !url.startsWith('data:'));
      check(after.length === 0, 'the browser makes no request after the load', after.join(', '));
    }
    check(
      state.resources.length === loadedState.resources.length,
      'the page loads no resource after the load',
      state.resources.slice(loadedState.resources.length).join(', '),
    );
  },
]);

cases.push([
  'one line typed ahead copies from a 64 MB PC file',
  async (browser, urls) => {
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
]);

cases.push([
  'files picked with the Add files button',
  async (browser, urls) => {
    if (!browser.pickFiles) {
      skip("this browser's driver cannot answer a file chooser");
    }
    const input = '2 game.exe data.bin 2 3\n';
    const linux = linuxRun([GAME, DATA], [input]);
    const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-picked-'));
    try {
      for (const file of [GAME, DATA]) {
        writeFileSync(path.join(folder, file.name), fixtureBytes(file.size, file.seed));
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
      const slotted = await waitFor(browser, (s) => s.slots[1].includes(DATA.name), 'the Mac slot filled');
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
]);

const PASTE = `(text) => {
  const transfer = new DataTransfer();
  transfer.setData('text/plain', text);
  document.activeElement.dispatchEvent(new ClipboardEvent('paste',
    { clipboardData: transfer, bubbles: true, cancelable: true }));
  return document.activeElement.value;
}`;

// Firefox gives a paste event made by a script an empty clipboard.
const SYNTHETIC_PASTE_CARRIES_TEXT = `() => {
  const transfer = new DataTransfer();
  transfer.setData('text/plain', 'x');
  return new ClipboardEvent('paste', { clipboardData: transfer }).clipboardData.getData('text/plain') === 'x';
}`;

cases.push([
  'lines pasted at once are sent one by one, the unfinished last one kept for editing',
  async (browser, urls) => {
    const input = '1 game.exe\ndata.bin 1\n3\n';
    const linux = linuxRun([GAME, DATA], [input]);
    await openPage(browser, urls.file);
    if (!(await browser.run(SYNTHETIC_PASTE_CARRIES_TEXT))) {
      skip('a paste made by a script carries no text in this browser');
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
]);

cases.push([
  'a missing file: the message, the notice, the menu goes on, nothing is offered',
  async (browser, urls) => {
    const input = '1\nnone.exe\ndata.bin\n3\n';
    const linux = linuxRun([DATA], [input]);
    await openPage(browser, urls.file);
    await dropFiles(browser, [DATA]);
    // A screen reader hears the changes area again whenever it is rebuilt.
    await browser.run(`() => {
      window.changesRebuilt = 0;
      new MutationObserver(() => window.changesRebuilt++).observe(document.getElementById('changes'),
        { childList: true, subtree: true, characterData: true });
    }`);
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
    check((await browser.run('() => window.changesRebuilt')) === 0, 'the changes area is never rebuilt meanwhile');
  },
]);

// The guided copy -------------------------------------------------------------

// Chooses the direction and the map data, presses Copy and waits for the
// result beside it; returns the page's state then.
async function guidedCopy(browser, direction, variant) {
  await browser.click(`input[name="direction"][value="${direction}"]`);
  await browser.click(`input[name="variant"][value="${variant}"]`);
  let state = await browser.run(PAGE_STATE);
  check(!state.copyDisabled && state.copyWhy === '', 'Copy works at the menu with both files chosen', state.copyWhy);
  const start = Date.now();
  await browser.click('#copy');
  state = await waitFor(browser, (s) => s.guided !== '' && atPrompt(0)(s), 'the result of the copy');
  console.log(`    a guided copy (${direction}, ${variant}) in ${Date.now() - start} ms`);
  return state;
}

const MENU = { 'pc-to-mac': '1', 'mac-to-pc': '2' };
const VARIANT = { original: '1', ostrel: '2' };

async function fillSlots(browser, pc, mac) {
  await browser.run(DROP, [pc], '#pc-slot');
  await browser.run(DROP, [mac], '#mac-slot');
  return waitFor(browser, (s) => s.slots[0].includes(pc.name) && s.slots[1].includes(mac.name), 'both slots filled');
}

cases.push([
  'the guided copy both ways with both kinds of map data, each saved under its own name',
  async (browser, urls) => {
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
    for (const [k, [direction, variant]] of steps.entries()) {
      const linux = linuxRun([GAME, DATA], [lines.slice(0, k + 1).join('') + '3\n']);
      const before = state.transcript;
      state = await guidedCopy(browser, direction, variant);
      check(
        state.transcript.startsWith(before + lines[k]),
        `the line "${lines[k].trim()}" is typed at the menu`,
        JSON.stringify(state.transcript.slice(before.length - 20, before.length + 40)),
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
      check(state.guided.includes(`${destination} has changed`), 'the result says which file changed', state.guided);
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
]);

cases.push([
  'the guided copy with the keyboard alone, its controls in order',
  async (browser, urls) => {
    const linux = linuxRun([GAME, DATA], ['1 game.exe data.bin 1\n3\n']);
    await openPage(browser, urls.file);
    await fillSlots(browser, GAME, DATA);
    const FOCUS = `() => {
      const e = document.activeElement;
      const label = e.labels && e.labels.length ? e.labels[0].textContent.trim() : '';
      return e.id || (e.type === 'radio' ? e.name + ':' + label : e.tagName);
    }`;
    await browser.run(`() => document.getElementById('pc-input').focus()`);
    const order = [await browser.run(FOCUS)];
    for (const key of ['Tab', 'Tab', 'Space', 'Tab', 'Space', 'Tab']) {
      await browser.press(key);
      if (key === 'Tab') {
        order.push(await browser.run(FOCUS));
      }
    }
    check(
      JSON.stringify(order) ===
        JSON.stringify(['pc-input', 'mac-input', 'direction:PC file to Mac file', 'variant:Original map data', 'copy']),
      'Tab goes through the slots, the choices and Copy',
      JSON.stringify(order),
    );
    const names = await browser.run(`() => ['pc-input', 'mac-input'].map((id) => {
      const input = document.getElementById(id);
      return input.getAttribute('aria-labelledby').split(' ')
        .map((label) => document.getElementById(label).textContent).join(' ');
    }).concat(Array.from(document.querySelectorAll('legend'), (l) => l.textContent))`);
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
]);

cases.push([
  'names the tool cannot take: a blank and a decomposed accent, copied and saved under their own names',
  async (browser, urls) => {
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
]);

// Where the latest prompt, the answer field and the first Save button lie:
// inside the window and inside every box around them that scrolls.
const IN_VIEW = `() => {
  const inside = (r, box) => r.top >= box.top - 1 && r.bottom <= box.bottom + 1 &&
    r.left >= box.left - 1 && r.right <= box.right + 1 && r.height > 0;
  const seen = (element, rect) => {
    if (!inside(rect, { top: 0, left: 0, bottom: innerHeight, right: innerWidth })) return false;
    for (let e = element.parentElement; e; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (e !== document.documentElement && e !== document.body && /auto|scroll|hidden/.test(style.overflowY) &&
          !inside(rect, e.getBoundingClientRect())) return false;
    }
    return true;
  };
  const texts = Array.from(document.getElementById('transcript').childNodes)
    .filter((n) => n.nodeType === Node.TEXT_NODE && n.data.trim() !== '');
  const last = texts[texts.length - 1];
  const range = document.createRange();
  range.setStart(last, Math.min(last.data.trimEnd().lastIndexOf('\\n') + 1, last.data.length - 1));
  range.setEnd(last, last.data.length);
  const answer = document.getElementById('answer');
  const save = document.querySelector('#changes button');
  return {
    prompt: seen(last.parentElement, range.getBoundingClientRect()),
    answer: seen(answer, answer.getBoundingClientRect()),
    save: save ? seen(save, save.getBoundingClientRect()) : null,
  };
}`;

// IN_VIEW once the prompt is in view, or after two seconds.
async function viewSoon(browser) {
  let view;
  for (let i = 0; i < 40; i++) {
    view = await browser.run(IN_VIEW);
    if (view.prompt) {
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return view;
}

cases.push([
  'in windows of 1280x720, 1440x900 and 390x844: each prompt, the answer field and Save in view',
  async (browser, urls) => {
    for (const [width, height] of [
      [1280, 720],
      [1440, 900],
      [390, 844],
    ]) {
      await browser.resize(width, height);
      await openPage(browser, urls.file);
      await dropFiles(browser, [GAME, DATA]);
      const answers = ['1', 'game.exe', 'data.bin', '2'];
      for (const [i, answer] of answers.entries()) {
        const state = await browser.run(PAGE_STATE);
        await browser.type(answer);
        await browser.enter();
        if (i + 1 < answers.length) {
          await waitFor(browser, atPrompt(state.output.length), `the prompt after "${answer}"`);
        } else {
          await waitFor(browser, (s) => s.offered.length > 0, 'a file offered for saving');
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
        const view = await browser.run(IN_VIEW);
        check(
          view.prompt && view.answer,
          `${width}x${height}: the prompt and the answer field in view after "${answer}"`,
          JSON.stringify(view),
        );
        if (i + 1 === answers.length) {
          check(view.save === true, `${width}x${height}: the Save button in view after the copy`, JSON.stringify(view));
        }
      }
      await browser.screenshot(path.join(options.out, `${options.browser}-${width}x${height}-after-copy.png`), true);
      // Saved, so that the page lets itself be left.
      await savedFile(browser, 'data.bin');
    }
  },
]);

// Notes which files the page reads, by name.
const WATCH_READS = `() => {
  window.read = [];
  const arrayBuffer = Blob.prototype.arrayBuffer;
  Blob.prototype.arrayBuffer = function () {
    window.read.push(this.name);
    return arrayBuffer.call(this);
  };
}`;

cases.push([
  'a folder and a file over 1 GiB among good files: each told, never read, the good files listed',
  async (browser, urls) => {
    if (!browser.pickFiles) {
      skip("this browser's driver cannot answer a file chooser");
    }
    const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-bad-'));
    try {
      for (const file of [GAME, DATA]) {
        writeFileSync(path.join(folder, file.name), fixtureBytes(file.size, file.seed));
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
          s.problems.length === 1 && s.problems[0].includes('huge.bin') && s.folder.some((row) => row[0] === GAME.name),
        'the big file refused',
      );
      check(state.problems[0].includes(SIZE_LIMIT_TEXT), 'the message gives the limit', state.problems[0]);
      check(!state.folder.some((row) => row[0] === 'huge.bin'), 'the big file is not in the folder');
      const read = await browser.run('() => window.read');
      check(!read.includes('huge.bin'), 'the big file is never read', read.join(', '));
      check(
        (await browser.run(`() => document.getElementById('file-problems').getAttribute('role')`)) === 'alert',
        'the messages are alerts',
      );
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  },
]);

// Whether leaving the page now would ask first.
const ASKS_BEFORE_LEAVING = `() => {
  const event = new Event('beforeunload', { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}`;
// Answers the page's questions with `yes`, noting each.
const ANSWER_QUESTIONS = `(yes) => {
  window.asked = window.asked || [];
  window.confirm = (question) => { window.asked.push(question); return yes; };
}`;

cases.push([
  'a changed file unsaved: leaving asks first, and so does a same-named file added over it',
  async (browser, urls) => {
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
    await new Promise((resolve) => setTimeout(resolve, 300));
    let asked = await browser.run('() => window.asked');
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
    asked = await browser.run('() => window.asked');
    check(asked.length === 1, 'a saved file is replaced without a question', JSON.stringify(asked));
    if (browser.reload) {
      const dialogs = browser.dialogs.length;
      await browser.reload();
      check(browser.dialogs.length === dialogs, 'the browser reloads without asking', browser.dialogs.join(', '));
    }
  },
]);

cases.push([
  'index.html opened alone says what to do',
  async (browser) => {
    const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-alone-'));
    try {
      copyFileSync(path.join(options.page, 'index.html'), path.join(folder, 'index.html'));
      await browser.goto(pathToFileURL(path.join(folder, 'index.html')).href);
      await new Promise((resolve) => setTimeout(resolve, 500));
      const shown = await browser.run(`() => {
        const message = document.getElementById('no-scripts');
        return { message: message.hidden ? '' : message.textContent,
          tool: !document.getElementById('tool').hidden, button: !document.getElementById('guided').hidden };
      }`);
      check(
        shown.message.includes('Unzip the whole folder, then open index.html'),
        'the message is shown',
        shown.message,
      );
      check(!shown.tool && !shown.button, 'no dead controls are shown');
      const text = await browser.run('() => document.body.innerText');
      check(!text.includes('Drop the files'), 'no stray line of the drag sign', JSON.stringify(text));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
    // Its scripts and style sheet are missing, as they are meant to be here:
    // that is no error of the page.
    await browser.errors();
  },
]);

// The contrast ratio of each kind of text on its background, as WCAG
// computes it, and whether the page scrolls sideways.
const LOOKS = `() => {
  const rgb = (text) => text.match(/[\\d.]+/g).slice(0, 3).map(Number);
  const luminance = (color) => {
    const [r, g, b] = rgb(color).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const background = (element) => {
    for (let e = element; e; e = e.parentElement) {
      const color = getComputedStyle(e).backgroundColor;
      if (!/rgba\\(.*, 0\\)|transparent/.test(color)) return color;
    }
    return 'rgb(255, 255, 255)';
  };
  const ratio = (element) => {
    const [a, b] = [luminance(getComputedStyle(element).color), luminance(background(element))];
    return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  };
  const echo = document.querySelector('#transcript .echo');
  const byId = (id) => document.getElementById(id);
  // A number shown on more than one line has rectangles at more than one
  // height.
  const broken = Array.from(document.querySelectorAll('.size, td'), (element) => {
    const range = document.createRange();
    range.selectNodeContents(element);
    const tops = new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top)));
    return /^[\\d,]+( bytes)?$/.test(element.textContent.trim()) && tops.size > 1 ? element.textContent : null;
  }).filter((text) => text !== null);
  return {
    contrast: {
      text: ratio(document.querySelector('main p')),
      console: ratio(byId('transcript')),
      answer: ratio(byId('answer')),
      echo: echo ? ratio(echo) : 0,
      button: ratio(byId('add-files')),
      'disabled button': ratio(byId('copy')),
      legend: ratio(document.querySelector('legend')),
      'slot label': ratio(document.querySelector('.slot label')),
      'slot button': ratio(document.querySelector('.slot-button')),
      'slot text': ratio(byId('pc-slot-file')),
      'reason for Copy': ratio(byId('copy-why')),
      'message about a file': ratio(byId('file-problems')),
      'folder listing': ratio(document.querySelector('td') || byId('folder-empty')),
      link: ratio(document.querySelector('footer a')),
    },
    sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
    broken,
  };
}`;

cases.push([
  'text contrast, and a narrow window (as at 400% zoom) without sideways scrolling',
  async (browser, urls) => {
    await openPage(browser, urls.file);
    await dropFiles(browser, [GAME, DATA]);
    await typeAnswers(browser, ['1 a-name-of-thirty-characters.exe']);
    await waitFor(browser, atPrompt(0), 'the Mac prompt');
    let looks = await browser.run(LOOKS);
    console.log(
      '    contrast: ' +
        Object.entries(looks.contrast)
          .map(([what, ratio]) => `${what} ${ratio.toFixed(1)}:1`)
          .join(', '),
    );
    for (const [what, ratio] of Object.entries(looks.contrast)) {
      check(ratio >= 4.5, `the ${what} has a contrast of at least 4.5:1`, ratio.toFixed(2));
    }
    check(!looks.sideways, 'the page does not scroll sideways');
    await browser.resize(320, 640);
    await new Promise((resolve) => setTimeout(resolve, 200));
    looks = await browser.run(LOOKS);
    check(!looks.sideways, 'the page does not scroll sideways 320 pixels wide');
    check(looks.broken.length === 0, 'no number breaks across lines 320 pixels wide', looks.broken.join(', '));
    await browser.screenshot(path.join(options.out, `${options.browser}-narrow.png`));
  },
]);

cases.push([
  'the dark theme: every kind of text in contrast, no number broken at 320 pixels',
  async (browser, urls) => {
    await openPage(browser, urls.file);
    await dropFiles(browser, [GAME, DATA]);
    await browser.run(DROP, [GAME], '#pc-slot');
    await waitFor(browser, (s) => s.slots[0].includes('game.exe'), 'the PC slot filled');
    await typeAnswers(browser, ['1']);
    await waitFor(browser, atPrompt(0), 'the PC prompt');
    const looks = await browser.run(LOOKS);
    console.log(
      '    dark contrast: ' +
        Object.entries(looks.contrast)
          .map(([what, ratio]) => `${what} ${ratio.toFixed(1)}:1`)
          .join(', '),
    );
    const page = await browser.run(`() => getComputedStyle(document.documentElement).backgroundColor`);
    check(/^rgb\((\d{1,2}), (\d{1,2}), (\d{1,2})\)$/.test(page), 'the page is dark', page);
    for (const [what, ratio] of Object.entries(looks.contrast)) {
      check(ratio >= 4.5, `the ${what} has a contrast of at least 4.5:1`, ratio.toFixed(2));
    }
    await browser.screenshot(path.join(options.out, `${options.browser}-dark.png`));
    await browser.resize(320, 640);
    await new Promise((resolve) => setTimeout(resolve, 200));
    const narrow = await browser.run(LOOKS);
    check(!narrow.sideways, 'the page does not scroll sideways 320 pixels wide');
    check(narrow.broken.length === 0, 'no number breaks across lines', narrow.broken.join(', '));
    await browser.screenshot(path.join(options.out, `${options.browser}-dark-320.png`));
  },
  { dark: true },
]);

// The seams between the page's parts ----------------------------------------

// Whether the element lies inside the window and inside every box around
// it that scrolls.
const SEEN = `(selector) => {
  const element = document.querySelector(selector);
  const rect = element.getBoundingClientRect();
  const inside = (r, box) => r.top >= box.top - 1 && r.bottom <= box.bottom + 1 && r.height > 0;
  if (!inside(rect, { top: 0, bottom: innerHeight })) return false;
  for (let e = element.parentElement; e; e = e.parentElement) {
    if (e !== document.documentElement && e !== document.body && /auto|scroll|hidden/.test(getComputedStyle(e).overflowY) &&
        !inside(rect, e.getBoundingClientRect())) return false;
  }
  return true;
}`;

cases.push([
  'after a wrong answer at the menu, Copy works',
  async (browser, urls) => {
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
]);

cases.push([
  "opening in a phone's window, at 200% zoom and at 1280x720: the top in view, nothing scrolled",
  async (browser, urls) => {
    // 640x360 is what a window of 1280x720 shows at 200% zoom.
    for (const [width, height] of [
      [390, 844],
      [640, 360],
      [1280, 720],
    ]) {
      await browser.resize(width, height);
      await openPage(browser, urls.file);
      const opening = await browser.run(OPENING);
      check(
        opening.scrollY === 0 && opening.top,
        `${width}x${height}: the title, the guided copy and its first slot in view`,
        JSON.stringify(opening),
      );
      if (width === 390) {
        await browser.screenshot(path.join(options.out, `${options.browser}-390x844-opening.png`), true);
      }
      if (!opening.answerInWindow) {
        await browser.press('Tab');
        const state = await browser.run(PAGE_STATE);
        check(
          state.focused === 'pc-input',
          `${width}x${height}: the first Tab reaches the PC file's slot`,
          state.focused,
        );
      }
    }
  },
]);

cases.push([
  'a slot holds one file: several given to it all go into the folder, a different file of the same name asks',
  async (browser, urls) => {
    const other = { name: 'other.bin', size: 1000, seed: 14 };
    const anotherData = { name: DATA.name, size: 1300000, seed: 15 };
    await openPage(browser, urls.file);
    await browser.run(ANSWER_QUESTIONS, false);
    await browser.run(DROP, [GAME], '#pc-slot');
    await waitFor(browser, (s) => s.slots[0].includes(GAME.name), 'the PC slot filled');
    await browser.run(DROP, [DATA, other], '#pc-slot');
    let state = await waitFor(browser, (s) => s.folder.length === 3, 'all three files in the folder');
    checkText(state.slots[0], 'game.exe, 700,000 bytes', 'the PC slot keeps what it held');
    check(state.slotNotes[0].includes('takes one file'), 'the slot says it takes one file', state.slotNotes[0]);
    await browser.run(DROP, [anotherData], '#pc-slot');
    await waitFor(browser, (s) => s.slotNotes[0].includes('not added'), 'the slot telling what it kept');
    state = await browser.run(PAGE_STATE);
    const asked = await browser.run('() => window.asked');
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
    state = await waitFor(browser, (s) => s.slots[0].includes(DATA.name), 'the PC slot taking the new data.bin');
    checkText(state.slots[0], 'data.bin, 1,300,000 bytes', 'answered Yes, the slot holds the new data.bin');
  },
]);

cases.push([
  'the same file in both slots: Copy is refused, saying so',
  async (browser, urls) => {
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
    await new Promise((resolve) => setTimeout(resolve, 300));
    const after = await browser.run(PAGE_STATE);
    checkText(after.transcript, before.transcript, 'nothing is typed at the console');
  },
]);

cases.push([
  "a file too big for a slot is told at the slot, in view, and in the folder's list",
  async (browser, urls) => {
    if (!browser.pickFiles) {
      skip("this browser's driver cannot answer a file chooser");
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
]);

cases.push([
  'each slot and the folder list show the size the tool left, after a copy into an empty Mac file',
  async (browser, urls) => {
    const empty = { name: 'empty.bin', size: 0, seed: 16 };
    const linux = linuxRun([GAME, empty], ['1 game.exe empty.bin 1\n3\n']);
    const size = linux.after[empty.name].length.toLocaleString('en-US');
    await openPage(browser, urls.file);
    await fillSlots(browser, GAME, empty);
    const state = await guidedCopy(browser, 'pc-to-mac', 'original');
    checkText(state.slots[1], `empty.bin, ${size} bytes`, 'the Mac slot shows the size after the copy');
    checkText(
      JSON.stringify(state.folder.find((row) => row[0] === empty.name)),
      JSON.stringify([empty.name, size]),
      'the folder list shows the size after the copy',
    );
    checkSaved(await savedFile(browser, empty.name, '#guided-result'), empty.name, linux.after[empty.name]);
  },
]);

cases.push([
  'the console keeps its last line in view as the save area grows, at the end and resized, and scrolls by keyboard',
  async (browser, urls) => {
    const input = '1 game.exe data.bin 1\n2 game.exe data.bin 2\n3\n';
    const linux = linuxRun([GAME, DATA], [input]);
    await openPage(browser, urls.file);
    await dropFiles(browser, [GAME, DATA]);
    await typeAnswers(browser, ['1 game.exe data.bin 1']);
    await waitFor(browser, (s) => s.offered.length === 1, 'one file offered');
    await typeAnswers(browser, ['2 game.exe data.bin 2']);
    let state = await waitFor(browser, (s) => s.offered.length === 2, 'two files offered');
    await new Promise((resolve) => setTimeout(resolve, 100));
    let view = await browser.run(IN_VIEW);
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
    await new Promise((resolve) => setTimeout(resolve, 200));
    await browser.resize(1280, 720);
    await new Promise((resolve) => setTimeout(resolve, 200));
    check((await viewSoon(browser)).prompt, 'the last line in view after the window is resized');
    const box = await browser.run(`() => {
      const box = document.getElementById('console');
      box.focus();
      return { focused: document.activeElement === box, scrolls: box.scrollHeight > box.clientHeight };
    }`);
    check(box.focused, 'the console can take the focus');
    if (box.scrolls) {
      await browser.press('Home');
      await new Promise((resolve) => setTimeout(resolve, 300));
      const top = await browser.run(`() => document.getElementById('console').scrollTop`);
      check(top === 0, 'Home scrolls the console to its top', String(top));
      await browser.press('End');
      await new Promise((resolve) => setTimeout(resolve, 300));
      check((await viewSoon(browser)).prompt, 'End scrolls it back to its last line');
    }
  },
]);

// The live regions other than the console's log that name `name`.
const TELLING = `(name) => Array.from(document.querySelectorAll('[role="status"], [role="alert"], [role="log"], [aria-live]'))
  .filter((e) => e.id !== 'transcript' && !e.closest('[hidden]') && e.textContent.includes(name)).map((e) => e.id)`;
// What on the page still urges a save.
const URGING = `() => Array.from(document.querySelectorAll('#setup p, #save-section p'))
  .filter((p) => !p.closest('[hidden]') && /Save (it|each)|Save button/.test(p.textContent)).map((p) => p.textContent)`;

cases.push([
  'one live word for one copy, guided or typed; after Save nothing says it still needs saving',
  async (browser, urls) => {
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
]);

// Sends drag events as a drag from outside the window does.
const DRAG = `(type, selector) => {
  document.querySelector(selector).dispatchEvent(new DragEvent(type,
    { dataTransfer: new DataTransfer(), bubbles: true, cancelable: true, clientX: 0, clientY: 0 }));
  const sign = document.getElementById('drop-sign');
  return getComputedStyle(sign).display !== 'none';
}`;

cases.push([
  "every drop ends the drag sign, a slot's too, and a drag that leaves the window ends it",
  async (browser, urls) => {
    await openPage(browser, urls.file);
    check(await browser.run(DRAG, 'dragenter', 'body'), 'a drag over the page shows the sign');
    check(await browser.run(DRAG, 'dragenter', '#pc-slot'), 'it stays over a slot');
    await browser.run(DROP, [GAME], '#pc-slot');
    await waitFor(browser, (s) => s.slots[0].includes(GAME.name), 'the PC slot filled');
    check(!(await browser.run(DRAG, 'dragover', 'body')), 'the drop on the slot ends the sign');
    check(await browser.run(DRAG, 'dragenter', 'body'), 'the next drag shows it again');
    check(!(await browser.run(DRAG, 'dragleave', 'body')), 'the drag leaving the window ends it');
  },
]);

cases.push([
  'a double click on Copy copies once',
  async (browser, urls) => {
    const linux = linuxRun([GAME, DATA], ['1 game.exe data.bin 1\n3\n']);
    await openPage(browser, urls.file);
    await fillSlots(browser, GAME, DATA);
    await browser.click('input[name="direction"][value="pc-to-mac"]');
    await browser.click('input[name="variant"][value="original"]');
    await browser.doubleClick('#copy');
    await waitFor(browser, (s) => s.guided !== '' && atPrompt(0)(s), 'the result of the copy');
    await new Promise((resolve) => setTimeout(resolve, 500));
    await browser.click('#answer');
    await typeAnswers(browser, ['3']);
    const state = await waitFor(browser, (s) => s.ended, 'the end of the session');
    checkText(state.output, linux.outputs[0], 'the tool prints what the Linux tool prints for one copy');
  },
]);

cases.push([
  'the license opens in a tab of its own; each file picker says what it is for and what it holds',
  async (browser, urls) => {
    await openPage(browser, urls.file);
    const link = await browser.run(`() => { const a = document.querySelector('footer a'); return [a.target, a.rel]; }`);
    checkText(JSON.stringify(link), '["_blank","noopener"]', 'the license link opens a tab of its own');
    await fillSlots(browser, GAME, DATA);
    const pickers = await browser.run(`() => ['pc-input', 'mac-input'].map((id) => {
      const input = document.getElementById(id);
      const text = (attribute) => input.getAttribute(attribute).split(' ')
        .map((ref) => document.getElementById(ref).textContent).join(' ').trim();
      return [text('aria-labelledby'), text('aria-describedby')];
    })`);
    checkText(
      JSON.stringify(pickers),
      JSON.stringify([
        ['PC file Choose…', 'game.exe, 700,000 bytes'],
        ['Mac file Choose…', 'data.bin, 1,400,000 bytes'],
      ]),
      "each picker's name and description",
    );
  },
]);

cases.push([
  'Enter while an input method composes sends nothing',
  async (browser, urls) => {
    await openPage(browser, urls.file);
    await browser.click('#answer');
    const before = await browser.run(PAGE_STATE);
    const value = await browser.run(`() => {
      const answer = document.getElementById('answer');
      answer.value = 'ü';
      answer.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true }));
      return answer.value;
    }`);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const after = await browser.run(PAGE_STATE);
    checkText(after.transcript, before.transcript, 'nothing is sent');
    checkText(value, 'ü', 'the word being composed stays in the field');
  },
]);

// Makes the next read of a blob fail, as a browser's does for a blob too
// big for it.
const BREAK_NEXT_READ = `() => {
  const arrayBuffer = Blob.prototype.arrayBuffer;
  Blob.prototype.arrayBuffer = function () {
    Blob.prototype.arrayBuffer = arrayBuffer;
    return Promise.reject(new DOMException('the blob could not be read', 'NotReadableError'));
  };
}`;

cases.push([
  'big saves: a file over the limit is refused, and a save the browser cannot make leaves the file unsaved',
  async (browser, urls) => {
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
    checkText(
      await browser.run(
        `() => document.getElementById('folder-section').textContent.match(/file may have at most ([^:.]*)/)[1]`,
      ),
      SIZE_LIMIT_TEXT,
      'the page gives the limit',
    );
    await fillSlots(browser, GAME, DATA);
    await guidedCopy(browser, 'pc-to-mac', 'original');
    await browser.run(BREAK_NEXT_READ);
    await browser.click('#guided-result button[data-name="data.bin"]');
    const state = await waitFor(browser, (s) => s.guided.includes('could not be saved'), 'the save refused');
    check(await browser.run(ASKS_BEFORE_LEAVING), 'leaving still asks first');
    check(state.guided.includes('Save it'), 'the page still asks for the save', state.guided);
    check((await browser.run('() => window.saved.length')) === 0, 'no download is started');
  },
]);

// --- page words cases: begin

// Where each part that shows a file's name lies against the window's right
// edge, and whether the page scrolls sideways.
const WIDE = `() => {
  const parts = '.slot, .slot-file, #guided-result, #guided-result p, button, #changes, #changes li, #folder, #folder td, #save-note';
  const cut = Array.from(document.querySelectorAll(parts))
    .filter((e) => !e.closest('[hidden]') && e.getBoundingClientRect().height > 0 &&
      e.getBoundingClientRect().right > document.documentElement.clientWidth + 1)
    .map((e) => (e.id || e.tagName) + ' to ' + Math.round(e.getBoundingClientRect().right));
  return { sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
    width: document.documentElement.scrollWidth, cut };
}`;
// The words of every Save button, beside Copy and in the list.
const SAVE_WORDS = `() => ({
  guided: Array.from(document.querySelectorAll('#guided-result button'), (b) => b.textContent),
  list: Array.from(document.querySelectorAll('#changes button'), (b) => b.textContent),
})`;
// Sends drag events as an engine does, with where the drag goes to.
const DRAG_STEP = `(type, selector, related, x, y) => {
  document.querySelector(selector).dispatchEvent(new DragEvent(type, { dataTransfer: new DataTransfer(),
    bubbles: true, cancelable: true, clientX: x, clientY: y,
    relatedTarget: related ? document.querySelector(related) : null }));
  return { sign: getComputedStyle(document.getElementById('drop-sign')).display !== 'none',
    marked: Array.from(document.querySelectorAll('.over'), (e) => e.id) };
}`;
const { createRequire } = await import('node:module');
const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
// axe-core's verdict on the page as it is: every violation, and each rule of
// serious or critical impact it could not decide.
const AXE = `async () => {
  if (!window.axe) {
    ${AXE_SOURCE}
  }
  const results = await window.axe.run(document, {
    resultTypes: ['violations', 'incomplete'],
    preload: false,
  });
  const tell = (rule) => rule.id + ' (' + rule.impact + '): ' + rule.nodes.slice(0, 3)
    .map((node) => node.target.join(' ') + ' ' + ((node.any[0] && node.any[0].message) || node.failureSummary || '')).join('; ');
  return { violations: results.violations.map(tell),
    undecided: results.incomplete.filter((rule) => rule.impact === 'serious' || rule.impact === 'critical').map(tell) };
}`;

cases.push([
  'Copy while a dialogue typed at the console waits for a name or the map data types nothing and says why',
  async (browser, urls) => {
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
      await new Promise((resolve) => setTimeout(resolve, 300));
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
]);

cases.push([
  "a drag that enters a slot's inner elements and leaves the window from there ends the sign",
  async (browser, urls) => {
    await openPage(browser, urls.file);
    // Each engine sends dragenter on the new element before dragleave on the
    // one left; leaving the window, dragleave has no related target, and
    // some engines give it the last place inside the window.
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
]);

cases.push([
  'a replace after a copy: the result says the change went with the file, and offers no Save',
  async (browser, urls) => {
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
    const asked = await browser.run('() => window.asked');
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
    await browser.screenshot(path.join(options.out, `${options.browser}-page-words-after-replace.png`), true);
  },
]);

cases.push([
  'a save from the list: beside Copy nothing urges a save, the focus stays, an identical copy offers none',
  async (browser, urls) => {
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
    await new Promise((resolve) => setTimeout(resolve, 200));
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
    await browser.screenshot(path.join(options.out, `${options.browser}-page-words-after-save.png`), true);
    state = await guidedCopy(browser, 'pc-to-mac', 'original');
    urging = await browser.run(URGING);
    check(urging.length === 0, 'an identical copy after the save urges none', JSON.stringify(urging));
    check(
      state.guidedOffered.length === 0 && state.offered.length === 0,
      'an identical copy after the save offers no Save',
      JSON.stringify([state.guided, state.changes]),
    );
  },
]);

cases.push([
  'a long name without blanks at 390 and 320 pixels wraps in the slots, the result, its buttons and the lists',
  async (browser, urls) => {
    const long = { ...DATA, name: 'a_very_long_mac_file_name_that_goes_on_and_on_and_on_for_ever.bin' };
    for (const [width, height] of [
      [390, 844],
      [320, 640],
    ]) {
      await browser.resize(width, height);
      await openPage(browser, urls.file);
      await fillSlots(browser, GAME, long);
      await guidedCopy(browser, 'pc-to-mac', 'original');
      await new Promise((resolve) => setTimeout(resolve, 200));
      const wide = await browser.run(WIDE);
      check(!wide.sideways, `${width}x${height}: the page does not scroll sideways`, `it is ${wide.width} px wide`);
      check(wide.cut.length === 0, `${width}x${height}: nothing reaches past the right edge`, wide.cut.join(', '));
      if (width === 390) {
        await browser.screenshot(path.join(options.out, `${options.browser}-page-words-long-name-390.png`));
      }
      await savedFile(browser, long.name);
    }
  },
]);

cases.push([
  "a failed copy at 390x844: the tool's own message beside Copy, and the console's end in view there",
  async (browser, urls) => {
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
    check(await browser.run(SEEN, '#guided-result'), 'the result is in view');
    await browser.screenshot(path.join(options.out, `${options.browser}-page-words-failed-copy-390x844.png`), true);
    await browser.run(`() => document.getElementById('console-section').scrollIntoView()`);
    const view = await viewSoon(browser);
    check(view.prompt, "the console's last line is in view once the console is", JSON.stringify(view));
  },
]);

cases.push([
  'two names that look alike, composed and decomposed, are told apart in the result, the slots and every Save',
  async (browser, urls) => {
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
]);

cases.push([
  "at 390x844 the first Tab reaches the PC file's Choose… and keeps the headings in view",
  async (browser, urls) => {
    await browser.resize(390, 844);
    await openPage(browser, urls.file);
    await browser.press('Tab');
    await new Promise((resolve) => setTimeout(resolve, 200));
    const state = await browser.run(PAGE_STATE);
    check(state.focused === 'pc-input', "the first Tab reaches the PC file's slot", state.focused);
    const view = await browser.run(`() => ({ scrollY: Math.round(scrollY),
      headings: ['h1', '#guided-heading', '#pc-choose'].filter((selector) => {
        const rect = document.querySelector(selector).getBoundingClientRect();
        return !(rect.height > 0 && rect.top >= 0 && rect.bottom <= innerHeight);
      }) })`);
    check(view.headings.length === 0, 'the headings and Choose… stay in view', JSON.stringify(view));
  },
]);

for (const dark of [false, true]) {
  cases.push([
    `axe-core finds no violation and decides every serious rule, ${dark ? 'dark' : 'light'}: at the start, after a copy, after the end`,
    async (browser, urls) => {
      await openPage(browser, urls.file);
      const verdict = async (when) => {
        const found = await browser.run(AXE);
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
    { dark },
  ]);
}

// --- page words cases: end

// A static server on 127.0.0.1 whose root holds the page's folder as
// PAGE_PATH, keeping a log of every request. Anything the root holds is
// served, so a request outside the page's folder would show in the log.
const PAGE_PATH = '/page/';
function startServer(folder) {
  const root = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-server-'));
  symlinkSync(folder, path.join(root, PAGE_PATH.replaceAll('/', '')));
  writeFileSync(path.join(root, 'index.html'), 'not the page');
  const log = [];
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const server = http.createServer((request, response) => {
    log.push(`${request.method} ${request.url}`);
    const name = path.join(root, path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    try {
      const body = readFileSync(name.endsWith(path.sep) ? path.join(name, 'index.html') : name);
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, log, root })));
}

async function main() {
  mkdirSync(options.out, { recursive: true });
  // The browsers keep their profiles and caches here, not in the user's home.
  const home = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-browser-home-'));
  process.env.HOME = home;
  const folder = path.resolve(options.page);
  const served = await startServer(folder);
  const urls = {
    file: pathToFileURL(path.join(folder, 'index.html')).href,
    server: `http://127.0.0.1:${served.server.address().port}${PAGE_PATH}index.html`,
  };
  const started = Date.now();
  const passed = [];
  const skipped = [];
  const failed = [];
  for (const [name, run, how = {}] of cases) {
    if (options.only && !name.includes(options.only)) {
      continue;
    }
    const browser = await openBrowser(options.browser, how.dark);
    const caseStart = Date.now();
    const failuresBefore = failures;
    let skippedWhy = null;
    served.log.length = 0;
    console.log(`${options.browser}: ${name}`);
    try {
      await run(browser, urls, served);
    } catch (error) {
      if (error instanceof Skipped) {
        skippedWhy = error.message;
      } else {
        check(false, 'the case ran to its end', error.stack);
      }
    }
    try {
      const errors = await browser.errors();
      check(errors.length === 0, 'the page reports no error', errors.join('\n'));
    } finally {
      await browser.close();
    }
    const outcome = failures > failuresBefore ? 'FAILED' : skippedWhy !== null ? 'SKIPPED' : 'passed';
    (outcome === 'FAILED' ? failed : outcome === 'SKIPPED' ? skipped : passed).push(name);
    console.log(
      `  ${outcome}${skippedWhy !== null ? ` (${skippedWhy})` : ''}, ` +
        `${((Date.now() - caseStart) / 1000).toFixed(1)} s`,
    );
  }
  served.server.close();
  rmSync(served.root, { recursive: true, force: true });
  rmSync(home, { recursive: true, force: true });
  console.log(
    `${options.browser}: ${passed.length} cases passed, ${skipped.length} skipped, ` +
      `${failed.length} failed (${failures} failed checks), in ${((Date.now() - started) / 1000).toFixed(1)} s`,
  );
  for (const name of skipped) {
    console.log(`  skipped: ${name}`);
  }
  for (const name of failed) {
    console.log(`  FAILED: ${name}`);
  }
  if (passed.length + skipped.length + failed.length === 0) {
    console.log(`no case's name holds ${JSON.stringify(options.only)}`);
    process.exit(1);
  }
  process.exit(failures === 0 ? 0 : 1);
}

main();
