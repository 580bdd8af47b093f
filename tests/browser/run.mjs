// The web edition's page in one headless browser, used as a user uses it:
// files dropped on it, answers typed key by key or ahead on one line, the
// changed file saved. Everything the tool prints and every saved file must
// equal what the Linux tool prints and makes from the same files and answers.
//
// node run.mjs --browser chromium|firefox|webkit --page FOLDER
//              --linux-tool PATH --out FOLDER

import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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
    changes: document.getElementById('changes').textContent.trim(),
    folder: Array.from(document.querySelectorAll('#folder-files tr'),
      (row) => Array.from(row.cells, (cell) => cell.textContent)),
    resources: performance.getEntriesByType('resource').map((entry) => entry.name),
  };
}`;

const DROP = `async (files) => {
  const fixtureBytes = ${fixtureBytes};
  const transfer = new DataTransfer();
  for (const file of files) {
    transfer.items.add(new File([fixtureBytes(file.size, file.seed)], file.name));
  }
  document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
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
  await browser.goto(url);
  const state = await waitFor(browser, atPrompt(0), 'the first prompt');
  check(state.focused === 'answer', 'the answer field has the focus at the start', state.focused);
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
      state = await waitFor(browser, atPrompt(state.output.length), `the prompt after "${answer}"`);
      check(state.transcript.startsWith(transcript), `"${answer}" is echoed where it was typed`);
      transcript = state.transcript;
    }
  }
  return state;
}

async function savedFile(browser, name) {
  await browser.click(`#changes button[data-name="${name}"]`);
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
    check(server.log.every((entry) => entry.startsWith('GET /')), 'the page loads only from its own folder');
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
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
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
    let state = await typeAnswers(browser, ['1', 'none.exe', 'data.bin']);
    state = await waitFor(browser, atPrompt(state.output.length), 'the menu after the failure');
    check(state.output.endsWith("Oops, couldn't open the PC file! I'm sorry things didn't work out. \n\n" +
      'PC to Mac [1] or Mac to PC [2] or exit [3]? '), 'the message and the notice, then the menu');
    await typeAnswers(browser, ['3']);
    state = await waitFor(browser, (s) => s.ended, 'the end of the session');
    check(state.output === linux.outputs[0], 'the tool prints what the Linux tool prints');
    check(state.offered.length === 0, 'nothing is offered for saving', state.offered);
    check(state.changes === 'No file has changed yet.', 'the page says nothing changed', state.changes);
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
  return {
    contrast: {
      text: ratio(document.querySelector('main p')),
      console: ratio(document.getElementById('transcript')),
      answer: ratio(document.getElementById('answer')),
      echo: echo ? ratio(echo) : 0,
      button: ratio(document.getElementById('add-files')),
    },
    sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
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
    await browser.screenshot(path.join(options.out, `${options.browser}-narrow.png`));
  }]);

// A static server of the page's folder on 127.0.0.1, keeping a log.
function startServer(folder) {
  const log = [];
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const server = http.createServer((request, response) => {
    log.push(`${request.method} ${request.url}`);
    const name = path.basename(new URL(request.url, 'http://x').pathname) || 'index.html';
    try {
      const body = readFileSync(path.join(folder, name));
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, log })));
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
    server: `http://127.0.0.1:${served.server.address().port}/index.html`,
  };
  const started = Date.now();
  for (const [name, run] of cases) {
    const browser = await openBrowser(options.browser);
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
  rmSync(home, { recursive: true, force: true });
  console.log(`${options.browser}: ${cases.length} cases in ${((Date.now() - started) / 1000).toFixed(1)} s, ` +
    `${failures} failed checks`);
  process.exit(failures === 0 ? 0 : 1);
}

main();
