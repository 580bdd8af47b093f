// The web edition's page in one headless browser, used as a user uses it:
// files dropped on it, answers typed key by key or ahead on one line, the
// changed file saved. Everything the tool prints and every saved file must
// equal what the Linux tool prints and makes from the same files and answers.
//
// node run.mjs --browser chromium|firefox|webkit --page FOLDER
//              --linux-tool PATH --out FOLDER [--file NAME]... [--case NAME]...
// node run.mjs --list
//
// It runs the cases named, those of the case files named (cases/NAME.mjs),
// or all of them, one after another in one browser, each in a browser
// context of its own, which is as a fresh profile: a case in the dark
// theme, and every WebKit case, has a browser of its own, and after a case
// that failed the next ones start a new browser. Firefox starts in a copy of a
// profile it has started in once, kept in the --out folder. It exits 0 when
// every check held, 1 when one failed, and 77 when every case it ran was
// skipped. A case still running after three minutes is ended: it prints
// the last steps taken with the browser, the one it waits on marked, kills
// the browser and exits 1. --list prints the cases as JSON, for ctest: one
// test WebPage.ENGINE.FILE a case file and engine.
//
// The cases are in the files in cases/, by the part of the page they try;
// every file there is loaded, in the order of their names. Each exports
// `cases`, an array of:
//
//   {
//     name: 'GuidedCopyAfterWrongAnswer', // CamelCase, unique: the test's name
//     title: 'after a wrong answer at the menu, Copy works', // what it shows
//     skip: { webkit: 'why' },  // optional: the engines it cannot run in, and why
//     dark: true,               // optional: the browser in its dark theme
//     run: async (browser, urls, server) => { ... },
//   }
//
// `browser` is browsers.mjs's (goto, run, type, enter, press, click,
// resize, pickFiles, screenshot...); its run() takes a function of
// in-page.mjs, or a function's text, with in-page.mjs's others in reach.
// `urls.file` is the page from file://, `urls.server` from the server on
// 127.0.0.1, whose `server.log` holds every request of the case. A case
// uses harness.mjs's check() and its kin, which go on after a failure and
// name the case's line; skip(why) ends it as skipped, where only the page
// can tell. Whatever it throws fails it; so does any error the page
// reports.

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { PAGE_PATH, Skipped, check, failAt, failedChecks, options, placeOfStep } from './harness.mjs';
import * as inPage from './in-page.mjs';
import { forTheLoad, lastSteps, startTrail, step, within } from './steps.mjs';

const ENGINES = ['chromium', 'firefox', 'webkit'];
const SKIPPED_EXIT = 77;
const USAGE =
  'usage: node run.mjs --browser chromium|firefox|webkit --page FOLDER --linux-tool PATH ' +
  '--out FOLDER [--file NAME]... [--case NAME]...\n       node run.mjs --list';

function usage(problem) {
  console.error(`run.mjs: ${problem}\n${USAGE}`);
  process.exit(2);
}

function readOptions() {
  let parsed;
  try {
    parsed = parseArgs({
      options: {
        browser: { type: 'string' },
        page: { type: 'string' },
        'linux-tool': { type: 'string' },
        out: { type: 'string' },
        case: { type: 'string', multiple: true },
        file: { type: 'string', multiple: true },
        list: { type: 'boolean' },
      },
      strict: true,
    }).values;
  } catch (error) {
    usage(error.message);
  }
  if (!parsed.list) {
    for (const name of ['browser', 'page', 'linux-tool', 'out']) {
      if (!parsed[name]) {
        usage(`--${name} is missing`);
      }
    }
    if (!ENGINES.includes(parsed.browser)) {
      usage(`no browser called ${parsed.browser}`);
    }
  }
  return parsed;
}

// Every case of every file in cases/, checked for its shape.
async function loadCases() {
  const folder = path.join(path.dirname(fileURLToPath(import.meta.url)), 'cases');
  const cases = [];
  const problems = [];
  for (const file of readdirSync(folder)
    .filter((name) => name.endsWith('.mjs'))
    .sort()) {
    const module = await import(pathToFileURL(path.join(folder, file)).href);
    if (!Array.isArray(module.cases)) {
      problems.push(`cases/${file} exports no array \`cases\``);
      continue;
    }
    for (const one of module.cases) {
      const where = `cases/${file}: ${one.name || one.title || 'a case'}`;
      if (!/^[A-Z][A-Za-z0-9]*$/.test(one.name || '')) problems.push(`${where}: its name is not CamelCase`);
      if (cases.some((other) => other.name === one.name)) problems.push(`${where}: a second case of that name`);
      if (typeof one.title !== 'string' || one.title === '') problems.push(`${where}: it has no title`);
      if (typeof one.run !== 'function') problems.push(`${where}: it has no run()`);
      for (const engine of Object.keys(one.skip || {})) {
        if (!ENGINES.includes(engine)) problems.push(`${where}: it skips ${engine}, which is no engine`);
      }
      cases.push({ ...one, file: file.replace(/\.mjs$/, '') });
    }
  }
  if (problems.length > 0) {
    console.error(`run.mjs: the cases are not all well formed:\n  ${problems.join('\n  ')}`);
    process.exit(2);
  }
  return cases;
}

// A static server on 127.0.0.1, on a port of its own, whose root holds the
// page's folder as PAGE_PATH, keeping a log of every request. Anything the
// root holds is served, so a request outside the page's folder would show
// in the log. `notesIn`, where given, makes each HTML page what is served.
function startServer(folder, notesIn) {
  const root = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-server-'));
  symlinkSync(folder, path.join(root, PAGE_PATH.replaceAll('/', '')));
  writeFileSync(path.join(root, 'index.html'), 'not the page');
  const log = [];
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const server = http.createServer((request, response) => {
    log.push(`${request.method} ${request.url}`);
    const name = path.join(root, path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    try {
      const file = name.endsWith(path.sep) ? path.join(name, 'index.html') : name;
      const body = readFileSync(file);
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
      response.end(notesIn && file.endsWith('.html') ? notesIn(body.toString('utf8')) : body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, log, root })));
}

// A display of its own for WebKit's MiniBrowser, which needs one even under
// automation: Xvfb picks a free display number itself and tells it, so
// that tests side by side never share one. An Xvfb that names none in time
// is killed and started afresh.
const DISPLAY_MS = 15000;
const DISPLAY_TRIES = 3;

function startDisplayOnce() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1920x1080x24'], {
    stdio: ['ignore', 'ignore', 'inherit', 'pipe'],
  });
  // Ended, it takes its lock and socket away; one that does not answer is
  // killed.
  const stop = () => xvfb.kill();
  const named = new Promise((resolve, reject) => {
    let told = '';
    xvfb.on('error', (error) => reject(new Error(`Xvfb did not start: ${error.message}`)));
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code} before it named its display`)));
    xvfb.stdio[3].on('data', (data) => {
      told += data;
      if (told.includes('\n')) {
        resolve({ display: `:${told.trim()}`, stop });
      }
    });
  });
  return within(forTheLoad(DISPLAY_MS), "Xvfb's display", named).catch((error) => {
    xvfb.kill('SIGKILL');
    throw error;
  });
}

async function startDisplay() {
  for (let attempt = 1; ; attempt++) {
    try {
      return await step("Xvfb's display", startDisplayOnce);
    } catch (error) {
      if (attempt === DISPLAY_TRIES) {
        throw new Error(`no display in ${DISPLAY_TRIES} tries; the last: ${error.message}`);
      }
      console.log(`    ${error.message}; starting Xvfb afresh`);
    }
  }
}

// `source` (a function or its text) as a function's text that defines
// in-page.mjs's functions before it runs it.
const HELPERS_TEXT = Object.entries(inPage)
  .map(([name, helper]) => `const ${name} = ${helper};`)
  .join('\n');
const withHelpers = (source) => `(...args) => {\n${HELPERS_TEXT}\nreturn (${source}).apply(null, args);\n}`;

// What a step was given, briefly: a function by its name, the rest as JSON.
const briefly = (args) =>
  args
    .map((arg) => (typeof arg === 'function' ? arg.name || 'a function' : JSON.stringify(arg) || String(arg)))
    .map((text) => (text.length > 50 ? `${text.slice(0, 50)}…` : text))
    .join(', ');

// The browser's ways, each call noted as a step with the case's line.
function noted(browser) {
  for (const [name, way] of Object.entries(browser)) {
    if (typeof way === 'function') {
      browser[name] = (...args) =>
        step(`${name}(${briefly(args)}) at ${placeOfStep(new Error().stack)}`, () => way(...args));
    }
  }
}

// A case's time, the tries at its browser's start included, longer under a
// greater load (forTheLoad), but under ctest's limit of 300 s for each case
// of a test, so that a case that stops is ended here and says where.
const CASE_MS = 180000;
const CTEST_MS = 300000;

// Ends the process when `one` has run for its limit, telling the steps that
// led to where it stopped; `endAll` kills what it started.
function watchdog(one, endAll) {
  const limit = Math.min(forTheLoad(CASE_MS), CTEST_MS - 20000);
  return setTimeout(() => {
    console.log(
      `    FAILED: ${options.browser}: ${one.name} had not ended after ${limit / 1000} s ` +
        `(load average ${os.loadavg()[0].toFixed(1)}); its last steps, the newest last:`,
    );
    for (const line of lastSteps()) console.log(`      ${line}`);
    endAll();
    process.exit(1);
  }, limit);
}

// Runs one case in the browser `browserFor(one)` gives; returns its outcome
// and why it skipped.
async function runCase(browserFor, one, urls, served, endAll) {
  const staticSkip = (one.skip || {})[options.browser];
  console.log(`${options.browser}: ${one.name}: ${one.title}`);
  if (staticSkip) {
    return { outcome: 'SKIPPED', why: staticSkip };
  }
  startTrail();
  const timer = watchdog(one, endAll);
  try {
    return await runStarted(browserFor, one, urls, served);
  } finally {
    clearTimeout(timer);
  }
}

async function runStarted(browserFor, one, urls, served) {
  const failuresBefore = failedChecks();
  let browser;
  try {
    browser = await browserFor(one);
  } catch (error) {
    failAt(error.stack, `${options.browser} starts`, error.message);
    return { outcome: 'FAILED', why: null };
  }
  const run = browser.run;
  browser.run = (source, ...args) => run(withHelpers(source), ...args);
  noted(browser);
  let why = null;
  served.log.length = 0;
  try {
    await one.run(browser, urls, served);
  } catch (error) {
    if (error instanceof Skipped) {
      why = error.message;
    } else {
      failAt(error.stack, 'the case ran to its end', error.stack);
    }
  }
  try {
    const errors = await browser.errors();
    check(errors.length === 0, 'the page reports no error', errors.join('\n'));
  } finally {
    await browser.close();
  }
  return { outcome: failedChecks() > failuresBefore ? 'FAILED' : why !== null ? 'SKIPPED' : 'passed', why };
}

async function main() {
  const given = readOptions();
  const cases = await loadCases();
  if (given.list) {
    console.log(JSON.stringify(cases.map(({ name, title, skip, file }) => ({ name, title, file, skip: skip || {} }))));
    return 0;
  }
  Object.assign(options, given);
  const unknown = (given.case || []).filter((name) => !cases.some((one) => one.name === name));
  if (unknown.length > 0) {
    usage(`no case called ${unknown.join(', ')}; there are ${cases.map((one) => one.name).join(', ')}`);
  }
  const files = [...new Set(cases.map((one) => one.file))];
  const noFile = (given.file || []).filter((name) => !files.includes(name));
  if (noFile.length > 0) {
    usage(`no case file called ${noFile.join(', ')}; there are ${files.join(', ')}`);
  }
  const chosen =
    given.case || given.file
      ? cases.filter((one) => (given.case || []).includes(one.name) || (given.file || []).includes(one.file))
      : cases;
  // The drivers come only now: listing the cases needs no npm package.
  const { keepFirefoxProfileIn, killBrowsers, openBrowser, sharedBrowser, withErrorNotes } =
    await import('./browsers.mjs');
  mkdirSync(options.out, { recursive: true });
  keepFirefoxProfileIn(options.out);
  // The browsers keep their profiles and caches here, not in the user's home.
  const home = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-browser-home-'));
  process.env.HOME = home;
  const display =
    options.browser === 'webkit' && chosen.some((one) => !(one.skip || {}).webkit) ? await startDisplay() : null;
  if (display) {
    process.env.DISPLAY = display.display;
  }
  const folder = path.resolve(options.page);
  // WebKit's driver runs nothing before the page's scripts: its pages come
  // with the notes of its errors in them.
  const served = await startServer(folder, options.browser === 'webkit' ? withErrorNotes : null);
  const urls = {
    file: pathToFileURL(path.join(folder, 'index.html')).href,
    server: `http://127.0.0.1:${served.server.address().port}${PAGE_PATH}index.html`,
  };
  const started = Date.now();
  const outcomes = { passed: [], SKIPPED: [], FAILED: [] };
  const cleanUp = () => {
    served.server.close();
    if (display) display.stop();
    rmSync(served.root, { recursive: true, force: true });
    rmSync(home, { recursive: true, force: true });
  };
  const endAll = () => {
    killBrowsers();
    cleanUp();
  };
  // The cases take turns in one browser. One in the dark theme, which is
  // Firefox's and WebKit's whole browser's, has its own; after a case that
  // failed, whatever it left in the browser is not trusted with the next.
  let shared = sharedBrowser(options.browser);
  const browserFor = (one) => (one.dark ? openBrowser(options.browser, true) : shared.openCase());
  const closeShared = () =>
    shared.close().catch((error) => console.log(`    ${options.browser} did not close: ${error.message}`));
  try {
    for (const one of chosen) {
      const caseStart = Date.now();
      const { outcome, why } = await runCase(browserFor, one, urls, served, endAll);
      outcomes[outcome].push(one.name);
      console.log(`  ${outcome}${why !== null ? ` (${why})` : ''}, ${((Date.now() - caseStart) / 1000).toFixed(1)} s`);
      if (outcome === 'FAILED') {
        await closeShared();
        shared = sharedBrowser(options.browser);
      }
    }
    await closeShared();
  } finally {
    cleanUp();
  }
  if (chosen.length > 1) {
    console.log(
      `${options.browser}: ${outcomes.passed.length} cases passed, ${outcomes.SKIPPED.length} skipped, ` +
        `${outcomes.FAILED.length} failed (${failedChecks()} failed checks), ` +
        `in ${((Date.now() - started) / 1000).toFixed(1)} s`,
    );
    for (const name of outcomes.SKIPPED) console.log(`  skipped: ${name}`);
    for (const name of outcomes.FAILED) console.log(`  FAILED: ${name}`);
  }
  if (failedChecks() > 0) return 1;
  return outcomes.passed.length === 0 ? SKIPPED_EXIT : 0;
}

process.exit(await main());
