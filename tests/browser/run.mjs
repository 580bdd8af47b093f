// The web edition's page in one headless browser, used as a user uses it:
// files dropped on it, answers typed key by key or ahead on one line, the
// changed file saved. Everything the tool prints and every saved file must
// equal what the Linux tool prints and makes from the same files and answers.
//
// node run.mjs --browser chromium|firefox|webkit --page FOLDER
//              --linux-tool PATH --out FOLDER [--only TEXT]
//
// --only runs just the cases whose names hold TEXT.

import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, truncateSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { openBrowser } from './browsers.mjs';

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
for (const name of ['browser', 'page', 'linux-tool', 'out']) {
  if (!options[name]) {
    console.error(`usage: node run.mjs --browser NAME --page FOLDER --linux-tool PATH --out FOLDER`);
    process.exit(2);
  }
}

// The fixtures' bytes: made the same way here and in the page, so that no
// megabytes cross between the two. Each byte comes from a xorshift
// generator, so every record differs from every other.
function fixtureBytes(size, seed) {
  const bytes = new Uint8Array(size);
  let x = (seed * 2654435761) >>> 0 || 1;
  for (let i = 0; i < size; i++) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    x >>>= 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}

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

const TAKE_SAVED = `async () => {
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

const atPrompt = (length) => (state) =>
  state.output.length > length && /(\? |--> )$/.test(state.output);

async function openPage(browser, url) {
  const start = Date.now();
  await browser.goto(url);
  const state = await waitFor(browser, atPrompt(0), 'the first prompt');
  console.log(`    the first prompt after ${Date.now() - start} ms`);
  check(state.focused === 'answer', 'the answer field has the focus at the start', state.focused);
  check(!state.noScripts, 'the message for scripts that did not start is gone');
  await browser.run(CATCH_SAVES);
  return state;
}

async function dropFiles(browser, files) {
  await browser.run(DROP, files);
  const names = files.map((file) => file.name).sort();
  const state = await waitFor(browser, (s) => names.every((n) => s.folder.some((row) => row[0] === n)),
    'the dropped files in the listing');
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
      check(state.described === state.output.slice(printed).split(/\n\s*\n/).pop().trim(),
        `the answer field is described by the prompt after "${answer}"`, JSON.stringify(state.described));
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
  check(saved !== null && saved.name === name, `${name} is saved under its own name`,
    saved && saved.name);
  if (saved) {
    check(saved.href === 'blob:', 'it is saved from the page itself', saved.href);
    check(Buffer.from(saved.base64, 'base64').equals(expected),
      `the saved ${name} holds the bytes the Linux tool makes`);
  }
}

// The cases -----------------------------------------------------------------

const cases = [];

cases.push(['from file://: PC to Mac typed key by key, then start again and Mac to PC typed ahead',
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
    state = await typeAnswers(browser, ['3']);
    state = await waitFor(browser, (s) => s.ended, 'the end of the session');
    check(state.output === linux.outputs[0], 'the first session prints what the Linux tool prints',
      JSON.stringify(state.output.slice(-200)));
    check(state.focused === 'start-again', 'the focus moves to Start again', state.focused);
    await browser.enter();
    state = await waitFor(browser, (s) => !s.ended && atPrompt(0)(s), 'the second session');
    check(state.focused === 'answer', 'the answer field has the focus in the second session', state.focused);
    await typeAnswers(browser, [second.trim()]);
    state = await waitFor(browser, (s) => s.ended, 'the end of the second session');
    check(state.output === linux.outputs[1], 'the second session prints what the Linux tool prints');
    check(JSON.stringify(state.offered) === '["data.bin","game.exe"]',
      'both files, changed since they were dropped, are offered', state.offered);
    checkSaved(await savedFile(browser, 'game.exe'), 'game.exe', linux.after['game.exe']);
    checkSaved(await savedFile(browser, 'data.bin'), 'data.bin', linux.after['data.bin']);
  }]);

cases.push(['from 127.0.0.1: Mac to PC typed key by key, and no request after the page has loaded',
  async (browser, urls, server) => {
    const input = '2\ngame.exe\ndata.bin\n1\n3\n';
    const linux = linuxRun([GAME, DATA], [input]);
    const loadedState = await openPage(browser, urls.server);
    const served = server.log.length;
    const requested = browser.requests ? browser.requests.length : 0;
    check(server.log.length > 0 && server.log.every((entry) => entry.startsWith('GET ' + PAGE_PATH)),
      'the page loads only from its own folder', server.log.join(', '));
    await dropFiles(browser, [GAME, DATA]);
    await typeAnswers(browser, ['2', 'game.exe', 'data.bin', '1', '3']);
    let state = await waitFor(browser, (s) => s.ended, 'the end of the session');
    check(state.output === linux.outputs[0], 'the tool prints what the Linux tool prints');
    check(JSON.stringify(state.offered) === '["game.exe"]', 'only the PC file is offered', state.offered);
    checkSaved(await savedFile(browser, 'game.exe'), 'game.exe', linux.after['game.exe']);
    state = await browser.run(PAGE_STATE);
    check(server.log.length === served, 'the server sees no request after the load',
      server.log.slice(served).join(', '));
    if (browser.requests) {
      // A data: URL carries its bytes in itself (Firefox loads a font of its
      // own so); anything else would reach out.
      const after = browser.requests.slice(requested).filter((url) => !url.startsWith('data:'));
      check(after.length === 0, 'the browser makes no request after the load', after.join(', '));
    }
    check(state.resources.length === loadedState.resources.length, 'the page loads no resource after the load',
      state.resources.slice(loadedState.resources.length).join(', '));
  }]);

cases.push(['one line typed ahead copies from a 64 MB PC file',
  async (browser, urls) => {
    const input = '1 big-game.exe data.bin 1 3\n';
    const linux = linuxRun([BIG_GAME, DATA], [input]);
    await openPage(browser, urls.file);
    await dropFiles(browser, [BIG_GAME, DATA]);
    await typeAnswers(browser, [input.trim()]);
    const state = await waitFor(browser, (s) => s.ended, 'the end of the session', 60000);
    check(state.output === linux.outputs[0], 'the tool prints what the Linux tool prints');
    check(JSON.stringify(state.offered) === '["data.bin"]', 'only the Mac file is offered', state.offered);
    checkSaved(await savedFile(browser, 'data.bin'), 'data.bin', linux.after['data.bin']);
  }]);

cases.push(['files picked with the Add files button',
  async (browser, urls) => {
    if (!browser.pickFiles) {
      console.log('    skipped: this browser\'s driver cannot answer a file chooser');
      return;
    }
    const input = '2 game.exe data.bin 2 3\n';
    const linux = linuxRun([GAME, DATA], [input]);
    const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-picked-'));
    try {
      for (const file of [GAME, DATA]) {
        writeFileSync(path.join(folder, file.name), fixtureBytes(file.size, file.seed));
      }
      await openPage(browser, urls.file);
      await browser.pickFiles('#add-files', [GAME, DATA].map((file) => path.join(folder, file.name)));
      // The page reads the files after the choice: they must stay till then.
      const state = await waitFor(browser, (s) => s.folder.length === 2, 'the picked files in the listing');
      check(JSON.stringify(state.folder) === '[["data.bin","1,400,000"],["game.exe","700,000"]]',
        'both files are listed with their sizes', JSON.stringify(state.folder));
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
    check(state.output === linux.outputs[0], 'the tool prints what the Linux tool prints');
    check(JSON.stringify(state.offered) === '["game.exe"]', 'only the PC file is offered', state.offered);
    checkSaved(await savedFile(browser, 'game.exe'), 'game.exe', linux.after['game.exe']);
  }]);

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

cases.push(['lines pasted at once are sent one by one, the unfinished last one kept for editing',
  async (browser, urls) => {
    const input = '1 game.exe\ndata.bin 1\n3\n';
    const linux = linuxRun([GAME, DATA], [input]);
    await openPage(browser, urls.file);
    if (!await browser.run(SYNTHETIC_PASTE_CARRIES_TEXT)) {
      console.log('    skipped: a paste made by a script carries no text in this browser');
      return;
    }
    await dropFiles(browser, [GAME, DATA]);
    const left = await browser.run(PASTE, '1 game.exe\r\ndata.bin 1\n3');
    check(left === '3', 'the unfinished line stays in the answer field', left);
    let state = await waitFor(browser, (s) => s.transcript.includes('data.bin 1\n'), 'the pasted lines');
    check(state.transcript.includes('? 1 game.exe\n'), 'the first pasted line is echoed at the prompt');
    await browser.enter();
    state = await waitFor(browser, (s) => s.ended, 'the end of the session');
    check(state.output === linux.outputs[0], 'the tool prints what the Linux tool prints');
    checkSaved(await savedFile(browser, 'data.bin'), 'data.bin', linux.after['data.bin']);
  }]);

cases.push(['a missing file: the message, the notice, the menu goes on, nothing is offered',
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
    check(state.output.endsWith("Oops, couldn't open the PC file! I'm sorry things didn't work out. \n\n" +
      'PC to Mac [1] or Mac to PC [2] or exit [3]? '), 'the message and the notice, then the menu');
    await typeAnswers(browser, ['3']);
    state = await waitFor(browser, (s) => s.ended, 'the end of the session');
    check(state.output === linux.outputs[0], 'the tool prints what the Linux tool prints');
    check(state.offered.length === 0, 'nothing is offered for saving', state.offered);
    check(state.changes === 'No file has changed yet.', 'the page says nothing changed', state.changes);
    check(await browser.run('() => window.changesRebuilt') === 0, 'the changes area is never rebuilt meanwhile');
  }]);

// The guided copy -------------------------------------------------------------

// Chooses the direction and the map data, presses Copy and waits for the
// result beside it; returns the page's state then.
async function guidedCopy(browser, direction, variant) {
  await browser.click(`input[name="direction"][value="${direction}"]`);
  await browser.click(`input[name="variant"][value="${variant}"]`);
  let state = await browser.run(PAGE_STATE);
  check(!state.copyDisabled && state.copyWhy === '', 'Copy works at the menu with both files chosen',
    state.copyWhy);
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
  return waitFor(browser, (s) => s.slots[0].includes(pc.name) && s.slots[1].includes(mac.name),
    'both slots filled');
}

cases.push(['the guided copy both ways with both kinds of map data, each saved under its own name',
  async (browser, urls) => {
    const steps = [['pc-to-mac', 'original'], ['mac-to-pc', 'ostrel'], ['pc-to-mac', 'ostrel'],
      ['mac-to-pc', 'original']];
    const lines = steps.map(([direction, variant]) =>
      `${MENU[direction]} game.exe data.bin ${VARIANT[variant]}\n`);
    await openPage(browser, urls.file);
    let state = await fillSlots(browser, GAME, DATA);
    check(state.slots[0] === 'game.exe, 700,000 bytes', 'the PC slot shows its file and size', state.slots[0]);
    check(state.slots[1] === 'data.bin, 1,400,000 bytes', 'the Mac slot shows its file and size', state.slots[1]);
    check(state.copyDisabled && state.copyWhy !== '', 'Copy says why it waits for the choices', state.copyWhy);
    for (const [k, [direction, variant]] of steps.entries()) {
      const linux = linuxRun([GAME, DATA], [lines.slice(0, k + 1).join('') + '3\n']);
      const before = state.transcript;
      state = await guidedCopy(browser, direction, variant);
      check(state.transcript.startsWith(before + lines[k]), `the line "${lines[k].trim()}" is typed at the menu`,
        JSON.stringify(state.transcript.slice(before.length - 20, before.length + 40)));
      const destination = direction === 'pc-to-mac' ? 'data.bin' : 'game.exe';
      check(JSON.stringify(state.guidedOffered) === JSON.stringify([destination]),
        `only ${destination} is offered beside Copy`, state.guidedOffered);
      check(state.guided.includes(`${destination} has changed`), 'the result says which file changed', state.guided);
      const saved = await savedFile(browser, destination, '#guided-result');
      checkSaved(saved, destination, linux.after[destination]);
      state = await browser.run(PAGE_STATE);
      check(state.guided.includes('handed to your browser\'s downloads'), 'the page says where the file went',
        state.guided);
      if (k === 0) {
        await browser.screenshot(path.join(options.out, `${options.browser}-after-guided-copy.png`), true);
      }
    }
    const linux = linuxRun([GAME, DATA], [lines.join('') + '3\n']);
    await browser.click('#answer');
    await typeAnswers(browser, ['3']);
    state = await waitFor(browser, (s) => s.ended, 'the end of the session');
    check(state.output === linux.outputs[0], 'the whole dialogue is the one the Linux tool prints',
      JSON.stringify(state.output.slice(-300)));
    check(state.copyDisabled && state.copyWhy !== '', 'Copy says why it does not work after the end', state.copyWhy);
  }]);

cases.push(['the guided copy with the keyboard alone, its controls in order',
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
    check(JSON.stringify(order) === JSON.stringify(['pc-input', 'mac-input', 'direction:PC file to Mac file',
      'variant:Original map data', 'copy']), 'Tab goes through the slots, the choices and Copy', JSON.stringify(order));
    const names = await browser.run(`() => ['pc-input', 'mac-input'].map((id) => {
      const input = document.getElementById(id);
      return document.getElementById(input.getAttribute('aria-labelledby')).textContent;
    }).concat(Array.from(document.querySelectorAll('legend'), (l) => l.textContent))`);
    check(JSON.stringify(names) === '["PC file","Mac file","Direction","The PC file\'s map data"]',
      'the slots are labelled and the choices grouped', JSON.stringify(names));
    await browser.press('Enter');
    const state = await waitFor(browser, (s) => s.guided !== '' && atPrompt(0)(s), 'the result of the copy');
    check(JSON.stringify(state.guidedOffered) === '["data.bin"]', 'the Mac file is offered beside Copy',
      state.guidedOffered);
    await browser.press('Tab');
    check(await browser.run(FOCUS) === 'BUTTON', 'Tab goes on to its Save button');
    await browser.press('Enter');
    checkSaved(await browser.run(TAKE_SAVED), 'data.bin', linux.after['data.bin']);
  }]);

cases.push(['names the tool cannot take: a blank and a decomposed accent, copied and saved under their own names',
  async (browser, urls) => {
    const mac = { ...DATA, name: 'Mac Data u\u0308.bin' };
    const pc = { ...GAME, name: 'jeu-e\u0301.exe' };
    await openPage(browser, urls.file);
    let state = await fillSlots(browser, pc, mac);
    const macRow = state.folder.find((row) => row[0].includes('(your file Mac Data u\u0308.bin)'));
    check(macRow !== undefined, 'the Mac file is listed under a short name beside its own', JSON.stringify(state.folder));
    const short = macRow ? macRow[0].split(' (')[0] : '';
    check(/^[^\s/]+$/.test(short) && Buffer.byteLength(short) <= 31, 'the short name is one word of at most 31 bytes', short);
    check(state.folder.some((row) => row[0] === 'jeu-\u00e9.exe'), 'the PC file is listed composed, as typed',
      JSON.stringify(state.folder));
    const linux = linuxRun([GAME, DATA], ['1 game.exe data.bin 1\n3\n', '1 game.exe data.bin 1\n2 game.exe data.bin 2\n3\n']);
    state = await guidedCopy(browser, 'pc-to-mac', 'original');
    check(state.transcript.includes(`1 jeu-\u00e9.exe ${short} 1\n`), 'the short name is typed', short);
    checkSaved(await savedFile(browser, mac.name, '#guided-result'), mac.name, linux.after['data.bin']);
    // Typed by hand, as the listing shows it: composed, as keyboards type it.
    await browser.click('#answer');
    await typeAnswers(browser, [`2 jeu-\u00e9.exe ${short} 2`]);
    state = await waitFor(browser, (s) => s.offered.includes(pc.name), 'the PC file offered');
    checkSaved(await savedFile(browser, pc.name), pc.name, linux.after['game.exe']);
    const again = linuxRun([GAME, DATA], ['1 game.exe data.bin 1\n2 game.exe data.bin 2\n3\n']);
    await typeAnswers(browser, ['3']);
    state = await waitFor(browser, (s) => s.ended, 'the end of the session');
    check(state.output.replaceAll(short, 'data.bin').replaceAll('jeu-\u00e9.exe', 'game.exe') === again.outputs[0],
      'the tool prints what the Linux tool prints for the same answers');
  }]);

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

cases.push(['in windows of 1280x720, 1440x900 and 390x844: each prompt, the answer field and Save in view',
  async (browser, urls) => {
    for (const [width, height] of [[1280, 720], [1440, 900], [390, 844]]) {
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
        check(view.prompt && view.answer, `${width}x${height}: the prompt and the answer field in view after "${answer}"`,
          JSON.stringify(view));
        if (i + 1 === answers.length) {
          check(view.save === true, `${width}x${height}: the Save button in view after the copy`, JSON.stringify(view));
        }
      }
      await browser.screenshot(path.join(options.out, `${options.browser}-${width}x${height}-after-copy.png`), true);
      // Saved, so that the page lets itself be left.
      await savedFile(browser, 'data.bin');
    }
  }]);

// Notes which files the page reads, by name.
const WATCH_READS = `() => {
  window.read = [];
  const arrayBuffer = Blob.prototype.arrayBuffer;
  Blob.prototype.arrayBuffer = function () {
    window.read.push(this.name);
    return arrayBuffer.call(this);
  };
}`;

cases.push(['a folder and a file over 1 GiB among good files: each told, never read, the good files listed',
  async (browser, urls) => {
    if (!browser.pickFiles) {
      console.log('    skipped: this browser\'s driver cannot answer a file chooser');
      return;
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
        await browser.pickFiles('#add-files', given.map((name) => path.join(folder, name)));
      } catch (error) {
        console.log(`    this browser's driver cannot give a folder: ${error.message.split('\n')[0]}`);
        given = null;
      }
      if (given) {
        const state = await waitFor(browser, (s) => s.folder.length === 2 && s.problems.length === 1,
          'the good files listed and the folder told');
        check(state.problems[0].startsWith('a folder '), 'the message names the folder', state.problems[0]);
      }
      await browser.pickFiles('#add-files', [path.join(folder, 'huge.bin'), path.join(folder, GAME.name)]);
      const state = await waitFor(browser, (s) => s.problems.length === 1 && s.problems[0].includes('huge.bin') &&
        s.folder.some((row) => row[0] === GAME.name), 'the big file refused');
      check(state.problems[0].includes('1 GiB'), 'the message gives the limit', state.problems[0]);
      check(!state.folder.some((row) => row[0] === 'huge.bin'), 'the big file is not in the folder');
      const read = await browser.run('() => window.read');
      check(!read.includes('huge.bin'), 'the big file is never read', read.join(', '));
      check(await browser.run(`() => document.getElementById('file-problems').getAttribute('role')`) === 'alert',
        'the messages are alerts');
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }]);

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

cases.push(['a changed file unsaved: leaving asks first, and so does a same-named file added over it',
  async (browser, urls) => {
    const input = '1 game.exe data.bin 1\n';
    const linux = linuxRun([GAME, DATA], [input + '3\n']);
    await openPage(browser, urls.file);
    await dropFiles(browser, [GAME, DATA]);
    check(!await browser.run(ASKS_BEFORE_LEAVING), 'leaving asks nothing before a copy');
    await typeAnswers(browser, [input.trim()]);
    await waitFor(browser, (s) => s.offered.length > 0, 'a file offered for saving');
    check(await browser.run(ASKS_BEFORE_LEAVING), 'leaving asks first after the copy');
    if (browser.reload) {
      await browser.reload();
      check(browser.dialogs.includes('beforeunload'), 'the browser asks before a reload',
        browser.dialogs.join(', '));
    }
    await browser.run(ANSWER_QUESTIONS, false);
    await dropFiles(browser, [GAME]);
    await browser.run(DROP, [DATA]);
    await new Promise((resolve) => setTimeout(resolve, 300));
    let asked = await browser.run('() => window.asked');
    check(asked.length === 1 && asked[0].includes('data.bin'), 'a same-named file over the changed one asks first',
      JSON.stringify(asked));
    let state = await browser.run(PAGE_STATE);
    check(JSON.stringify(state.offered) === '["data.bin"]', 'answered No, the changed file stays', state.offered);
    checkSaved(await savedFile(browser, 'data.bin'), 'data.bin', linux.after['data.bin']);
    state = await browser.run(PAGE_STATE);
    check(state.saveNote.includes('handed to your browser\'s downloads'), 'the page says where the file went',
      state.saveNote);
    check(!await browser.run(ASKS_BEFORE_LEAVING), 'leaving asks nothing once it is saved');
    await browser.run(DROP, [DATA]);
    await waitFor(browser, (s) => s.offered.length === 0, 'the file replaced');
    asked = await browser.run('() => window.asked');
    check(asked.length === 1, 'a saved file is replaced without a question', JSON.stringify(asked));
    if (browser.reload) {
      const dialogs = browser.dialogs.length;
      await browser.reload();
      check(browser.dialogs.length === dialogs, 'the browser reloads without asking', browser.dialogs.join(', '));
    }
  }]);

cases.push(['index.html opened alone says what to do',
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
      check(shown.message.includes('Unzip the whole folder, then open index.html'), 'the message is shown',
        shown.message);
      check(!shown.tool && !shown.button, 'no dead controls are shown');
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
    // Its scripts and style sheet are missing, as they are meant to be here.
    browser.errors.length = 0;
  }]);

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
    return /^[\d,]+( bytes)?$/.test(element.textContent.trim()) && tops.size > 1 ? element.textContent : null;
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

cases.push(['text contrast, and a narrow window (as at 400% zoom) without sideways scrolling',
  async (browser, urls) => {
    await openPage(browser, urls.file);
    await dropFiles(browser, [GAME, DATA]);
    await typeAnswers(browser, ['1 a-name-of-thirty-characters.exe']);
    await waitFor(browser, atPrompt(0), 'the Mac prompt');
    let looks = await browser.run(LOOKS);
    console.log('    contrast: ' + Object.entries(looks.contrast)
      .map(([what, ratio]) => `${what} ${ratio.toFixed(1)}:1`).join(', '));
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
  }]);

cases.push(['the dark theme: every kind of text in contrast, no number broken at 320 pixels',
  async (browser, urls) => {
    await openPage(browser, urls.file);
    await dropFiles(browser, [GAME, DATA]);
    await browser.run(DROP, [GAME], '#pc-slot');
    await waitFor(browser, (s) => s.slots[0].includes('game.exe'), 'the PC slot filled');
    await typeAnswers(browser, ['1']);
    await waitFor(browser, atPrompt(0), 'the PC prompt');
    const looks = await browser.run(LOOKS);
    console.log('    dark contrast: ' + Object.entries(looks.contrast)
      .map(([what, ratio]) => `${what} ${ratio.toFixed(1)}:1`).join(', '));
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
  }, { dark: true }]);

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
  for (const [name, run, how = {}] of cases) {
    if (options.only && !name.includes(options.only)) {
      continue;
    }
    const browser = await openBrowser(options.browser, how.dark);
    const caseStart = Date.now();
    served.log.length = 0;
    console.log(`${options.browser}: ${name}`);
    try {
      await run(browser, urls, served);
      check(browser.errors.length === 0, 'the page reports no error', browser.errors.join('\n'));
    } catch (error) {
      check(false, 'the case ran to its end', error.stack);
    } finally {
      await browser.close();
    }
    console.log(`  ${((Date.now() - caseStart) / 1000).toFixed(1)} s`);
  }
  served.server.close();
  rmSync(served.root, { recursive: true, force: true });
  rmSync(home, { recursive: true, force: true });
  console.log(`${options.browser}: ${cases.length} cases in ${((Date.now() - started) / 1000).toFixed(1)} s, ` +
    `${failures} failed checks`);
  process.exit(failures === 0 ? 0 : 1);
}

main();
