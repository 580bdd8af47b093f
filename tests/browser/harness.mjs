// What the browser cases in cases/ use: the checks, the files they drop,
// the Linux tool's own run to compare with, and the steps a user takes on
// the page. run.mjs, which runs them, describes a case's shape.

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { fixtureBytes, fixtureOf } from './fixtures.mjs';
import { CATCH_SAVES, DROP, IN_VIEW, OPENING, PAGE_STATE, PAINTED, TAKE_SAVED, sleep } from './in-page.mjs';
import { forTheLoad } from './steps.mjs';

export { fixtureBytes, fixtureOf, sleep };

/// The command line's options as run.mjs read them: browser, page,
/// linux-tool and out.
export const options = {};

/// The page takes a file of at most this size.
export const SIZE_LIMIT = 256 * 1024 * 1024;
export const SIZE_LIMIT_TEXT = '256 MiB';

/// The files the cases drop: made by fixtureBytes from their seeds.
export const GAME = { name: 'game.exe', size: 700000, seed: 11, program: true };
export const DATA = { name: 'data.bin', size: 1400000, seed: 12 };
export const BIG_GAME = { name: 'big-game.exe', size: 64 * 1024 * 1024, seed: 13, program: true };

// The tool's notice of a failed copy, after which it exits 1.
const FAILURE_NOTICE = "I'm sorry things didn't work out.";

/// What the Linux tool prints, its exit statuses and what it leaves in its
/// folder for `files`, run once per session in `sessions` (each the whole
/// input of one run).
export function linuxRun(files, sessions) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-web-'));
  try {
    for (const file of files) {
      writeFileSync(path.join(folder, file.name), fixtureOf(file));
    }
    const statuses = [];
    const outputs = sessions.map((input) => {
      const run = spawnSync(path.resolve(options['linux-tool']), [], { cwd: folder, input });
      const output = run.stdout.toString('utf8');
      const status = output.includes(FAILURE_NOTICE) ? 1 : 0;
      if (run.status !== status) {
        throw new Error(`the Linux tool exited with ${run.status} where it should exit ${status}`);
      }
      statuses.push(status);
      return output;
    });
    const after = {};
    for (const file of files) {
      after[file.name] = readFileSync(path.join(folder, file.name));
    }
    return { outputs, statuses, after };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Checks ---------------------------------------------------------------------

const HERE = path.dirname(fileURLToPath(import.meta.url));
const THIS_FILE = fileURLToPath(import.meta.url);
const CHECKS = ['failAt', 'check', 'checkText', 'checkBytes', 'checkSaved'];

// The places in a stack below the checks themselves, as "cases/x.mjs:12",
// each with the name of its function.
function placesOf(stack) {
  const places = [];
  for (const line of stack.split('\n').slice(1)) {
    const frame = line.match(/^\s*at (?:async )?(?:(\S+) \()?(file:\/\/[^)]+?):(\d+):\d+\)?$/);
    if (!frame) continue;
    const file = fileURLToPath(frame[2]);
    const name = (frame[1] || '').split('.').pop();
    if (file === THIS_FILE && CHECKS.includes(name)) continue;
    const relative = path.relative(HERE, file);
    places.push({ where: `${relative}:${frame[3]}`, name, inCase: relative.startsWith(`cases${path.sep}`) });
  }
  return places;
}

// Where a stack was made: its line in a case's file, and the helper's own
// line where a helper made it.
function placeIn(stack) {
  const places = placesOf(stack);
  if (places.length === 0) return 'an unknown place';
  const inCase = places.find((place) => place.inCase);
  if (places[0].inCase || !inCase) return places[0].where;
  return `${inCase.where}, ${places[0].name ? `in ${places[0].name} ` : ''}at ${places[0].where}`;
}

/// Where a step with the browser was taken, from the stack at its call:
/// the case's line, and the helper's where a helper took it.
export function placeOfStep(stack) {
  return placeIn(
    stack
      .split('\n')
      .filter((line) => !/\/(run|browsers|steps)\.mjs:/.test(line))
      .join('\n'),
  );
}

let failures = 0;

/// How many checks have failed so far.
export const failedChecks = () => failures;

/// Fails the case, naming where `stack` was made.
export function failAt(stack, what, detail = '') {
  failures++;
  console.log(`    FAILED at ${placeIn(stack)}: ${what}${detail ? `\n      ${detail}` : ''}`);
}

/// Fails the case, going on with it, unless `condition` holds; `what` says
/// what should be so, `detail` what is instead. The failure names the line
/// of the check.
export function check(condition, what, detail = '') {
  if (!condition) {
    failAt(new Error().stack, what, detail);
  }
  return condition;
}

/// What skip() throws: a case that cannot run in this browser.
export class Skipped extends Error {}

/// Ends the case as skipped, saying why.
export function skip(why) {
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

/// The tables of a file, by the file's slot ("pc" or "mac") and the kind
/// of map data.
export const tableOf = (slot, variant) => TABLES[slot === 'mac' ? 2 : variant === 'original' ? 0 : 1];

/// Where the table of `name` ("pc" or "mac") ends, for the kind of map data.
export const tableEnd = (slot, variant) => tableOf(slot, variant).start + 95 * tableOf(slot, variant).stride;

/// How many of the 95 records differ between the table `one` in `a` and
/// `other` in `b`; a record a file's end cuts short differs.
export function recordsDiffering(a, one, b, other) {
  let differing = 0;
  for (let i = 0; i < 95; i++) {
    const x = one.start + one.stride * i;
    const y = other.start + other.stride * i;
    const inBoth = x + RECORD_BYTES <= a.length && y + RECORD_BYTES <= b.length;
    if (!inBoth || !Buffer.from(a.subarray(x, x + RECORD_BYTES)).equals(b.subarray(y, y + RECORD_BYTES))) {
      differing++;
    }
  }
  return differing;
}

/// `file` with the records `records` of its table the same as those of
/// `source`'s, for the kind of map data: two files partly in step.
export function withRecordsOf(file, slot, source, variant, records) {
  const to = tableOf(slot, variant);
  const from = tableOf(slot === 'mac' ? 'pc' : 'mac', variant);
  return {
    ...file,
    copies: records.map((i) => [to.start + to.stride * i, RECORD_BYTES, source, from.start + from.stride * i]),
  };
}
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

/// Bytes compared: where they first differ, in which record, and both sizes.
export function checkBytes(actual, expected, what) {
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
  return check(
    false,
    what,
    `first different at byte ${at}, in ${placeOf(at)}: ` +
      `${first >= 0 ? `0x${actual[at].toString(16)} where 0x${expected[at].toString(16)} should be` : 'one ends'}; ` +
      `it holds ${actual.length} bytes, it should hold ${expected.length}`,
  );
}

/// Text compared: the first line that differs, as each has it.
export function checkText(actual, expected, what) {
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
  return check(
    false,
    what,
    `first different at line ${line + 1}:\n        it is     ${show(got)}` + `\n        it should ${show(wanted)}`,
  );
}

/// A saved file: its name, that it came from the page, and its bytes.
export function checkSaved(saved, name, expected) {
  check(saved !== null && saved.name === name, `${name} is saved under its own name`, saved && saved.name);
  if (saved) {
    check(saved.href === 'blob:', 'it is saved from the page itself', saved.href);
    checkBytes(Buffer.from(saved.base64, 'base64'), expected, `the saved ${name} holds the bytes the Linux tool makes`);
  }
}

// On the page ----------------------------------------------------------------

/// The page's state once `test` holds of it; fails the case with what the
/// page shows if that takes longer than `timeoutMs`, longer on a busy
/// machine (as `soon` waits).
export async function waitFor(browser, test, what, timeoutMs = 20000) {
  const state = await soon(() => browser.run(PAGE_STATE), test, timeoutMs);
  if (!test(state)) {
    throw new Error(`timed out waiting for ${what}; the page shows:\n${state.transcript}`);
  }
  return state;
}

/// The page's state once the next frame is painted: what the person sees
/// once a change is on the screen, the focus the page gave before painting
/// among it.
export async function shownAfterPaint(browser) {
  await browser.run(PAINTED);
  return browser.run(PAGE_STATE);
}

/// A test of the page's state: the tool has printed more than `length`
/// characters and waits at a prompt.
export const atPrompt = (length) => (state) => state.output.length > length && /(\? |--> )$/.test(state.output);

/// Opens the page at `url` and waits for the first prompt; returns the
/// page's state then. The page's downloads are kept from then on.
export async function openPage(browser, url) {
  const start = Date.now();
  await browser.goto(url);
  await waitFor(browser, atPrompt(0), 'the first prompt');
  console.log(`    the first prompt after ${Date.now() - start} ms`);
  const state = await shownAfterPaint(browser);
  // The page opens at its top with nothing focused, where a person starts:
  // the first Tab reaches the PC file's slot, keys typed go to the answer
  // field.
  const opening = await browser.run(OPENING);
  check(
    opening.nothingFocused && opening.scrollY === 0,
    'the page opens at its top, nothing focused',
    `${state.focused}, scrolled by ${opening.scrollY}`,
  );
  check(!state.noScripts, 'the message for scripts that did not start is gone');
  await browser.run(CATCH_SAVES);
  return state;
}

/// Drops `files` on the page and waits for them in its folder's listing.
export async function dropFiles(browser, files) {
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

/// Types each answer once the tool waits for it; returns the page's state
/// after the last. `answers` are lines, each typed key by key and sent with
/// Enter.
export async function typeAnswers(browser, answers) {
  let state = await browser.run(PAGE_STATE);
  let transcript = state.transcript;
  for (const [i, answer] of answers.entries()) {
    // Before the first, nothing may have the focus yet: the keys go to the
    // answer field.
    check(
      state.focused === 'answer' || (i === 0 && state.focused.startsWith('<body')),
      `the focus is on the answer field before answer ${i + 1}`,
      state.focused,
    );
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

/// Presses the Save button for `name` in `where`; returns the download it
/// starts (see TAKE_SAVED).
export async function savedFile(browser, name, where = '#changes') {
  await browser.click(`${where} button[data-name="${name}"]`);
  return browser.run(TAKE_SAVED);
}

/// The menu's answer for each direction, the map data's for each kind.
export const MENU = { 'pc-to-mac': '1', 'mac-to-pc': '2' };
export const VARIANT = { original: '1', ostrel: '2' };

/// Chooses the direction and the map data, presses Copy and waits for the
/// result beside it; returns the page's state then.
export async function guidedCopy(browser, direction, variant) {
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

/// Drops `pc` on the PC file's slot and `mac` on the Mac file's; returns
/// the page's state once both show them.
export async function fillSlots(browser, pc, mac) {
  await browser.run(DROP, [pc], '#pc-slot');
  await browser.run(DROP, [mac], '#mac-slot');
  return waitFor(
    browser,
    (s) => slotShows(s.slots[0], pc.name) && slotShows(s.slots[1], mac.name),
    'both slots filled',
  );
}

/// Whether a slot's words show the file `name` in it, with its size: not
/// while it is still being read.
export const slotShows = (words, name) => words.includes(name) && / bytes$/.test(words);

/// IN_VIEW once the prompt is in view, or once `soon` gives up.
export const viewSoon = (browser) =>
  soon(
    () => browser.run(IN_VIEW),
    (view) => view.prompt,
  );

/// Why WebKit skips the cases that pick files with a file chooser.
export const NO_FILE_CHOOSER = "this browser's driver cannot answer a file chooser";

/// Where the server on 127.0.0.1 serves the page's folder: the cases get
/// its log, and `urls.server` is its index.html there.
export const PAGE_PATH = '/page/';

/// What `read` gives once `test` holds of it, or what it gives after
/// `timeoutMs`, longer on a busy machine (forTheLoad): for a check of what
/// should follow an action shortly, however busy the machine.
export async function soon(read, test, timeoutMs = 3000) {
  const deadline = Date.now() + forTheLoad(timeoutMs);
  for (;;) {
    const value = await read();
    if (test(value) || Date.now() > deadline) {
      return value;
    }
    await sleep(50);
  }
}
