// How soon the page shows the tool's first prompt, opened from file://, in
// each engine beside a blank page opened the same way: medians of cold loads
// (a fresh browser context each in Chromium and Firefox, a fresh WebKit
// session each), the page's loads alternating with the blank page's. Beside
// the prompt it prints where the time went: when the WebAssembly's text was
// decoded, when its compiling and instantiating began and ended, when the
// head script had set its global, and when the prompt was painted.
// A benchmark, not a test: it fails nothing. "first prompt" is when the
// prompt is in the page, "first prompt painted" when the frame that shows
// it is on the screen. Its floor beside the blank page: the page's own
// HTML and style as a session shows them, without its scripts (no tool, no
// prompt), painted.
//
// node measure-start.mjs --page FOLDER [--page FOLDER...] [--loads 12]
//                        [--engines chromium,firefox,webkit]
//
// Several pages (a build before and after a change, say) take turns too.
//
// WebKit's driver runs nothing before a page's own scripts, so there the
// page is measured from a copy of its folder whose index.html loads the
// probe first; Chromium and Firefox run the probe before the page itself.
// WebKit's MiniBrowser needs a display: run it under xvfb-run -a.

import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';
import { Builder, Capabilities } from 'selenium-webdriver';
import { spawn } from 'node:child_process';
import net from 'node:net';

// The probe and collect() run in the page.
/* global window, document, MutationObserver, requestAnimationFrame */

const { values: options } = parseArgs({
  options: {
    page: { type: 'string', multiple: true },
    loads: { type: 'string', default: '12' },
    engines: { type: 'string', default: 'chromium,firefox,webkit' },
  },
});
if (!options.page) {
  console.error(
    'usage: node measure-start.mjs --page FOLDER [--page FOLDER...] [--loads 12] [--engines chromium,firefox,webkit]',
  );
  process.exit(2);
}
const LOADS = Number(options.loads);

// Runs in the page before its scripts: notes in window.startMarks, in ms
// since the navigation began, the first time each step happens.
function startProbe() {
  if (window.startMarks) return; // run by the driver and by the copy's own script
  const marks = {};
  window.startMarks = marks;
  const mark = (name) => {
    if (!(name in marks)) marks[name] = performance.now();
  };
  // A message sent from a frame's callback arrives once that frame is
  // painted.
  const markPainted = (name) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => mark(name);
      channel.port2.postMessage(null);
    });
  const prompted = () => {
    const transcript = document.getElementById('transcript');
    if (transcript && !('first prompt' in marks) && /(\? |--> )$/.test(transcript.textContent)) {
      mark('first prompt');
      markPainted('first prompt painted');
    }
  };
  new MutationObserver(prompted).observe(document, { subtree: true, childList: true, characterData: true });
  document.addEventListener('DOMContentLoaded', () => {
    mark('DOMContentLoaded');
    markPainted('first frame painted');
  });
  window.addEventListener('load', () => mark('load'));
  for (const name of ['compile', 'instantiate']) {
    const original = WebAssembly[name];
    WebAssembly[name] = function (...args) {
      mark(`WebAssembly.${name} begun`);
      return original.apply(this, args).then((result) => {
        mark(`WebAssembly.${name} done`);
        return result;
      });
    };
  }
  for (const name of ['Module', 'Instance']) {
    WebAssembly[name] = new Proxy(WebAssembly[name], {
      construct(target, args) {
        mark(`new WebAssembly.${name} begun`);
        const made = Reflect.construct(target, args);
        mark(`new WebAssembly.${name} done`);
        return made;
      },
    });
  }
  const decode = window.atob;
  window.atob = function (text) {
    mark('base64 decoding begun');
    const bytes = decode.call(this, text);
    mark('base64 decoded (atob)');
    return bytes;
  };
  const fromBase64 = Uint8Array.fromBase64;
  if (fromBase64) {
    Uint8Array.fromBase64 = function (...args) {
      mark('base64 decoding begun');
      const bytes = fromBase64.apply(this, args);
      mark('base64 decoded (fromBase64)');
      return bytes;
    };
  }
  // The head script's global, as it is set (the rooms' are constants,
  // which are no properties of the window).
  let compiled;
  Object.defineProperty(window, 'mapDataToolWasm', {
    configurable: true,
    get: () => compiled,
    set: (next) => {
      mark('mapDataToolWasm set');
      compiled = next;
    },
  });
}

// What the probe and the navigation saw, once the prompt is there (or the
// blank page has loaded, or the page without its scripts is painted).
function collect() {
  const [navigation] = performance.getEntriesByType('navigation');
  const marks = { ...(window.startMarks || {}) };
  if (navigation) {
    marks['load (navigation)'] = navigation.loadEventStart;
    marks['DOMContentLoaded (navigation)'] = navigation.domContentLoadedEventStart;
  }
  let lastScript = 0;
  for (const entry of performance.getEntriesByType('resource')) {
    if (/\.js$/.test(entry.name)) lastScript = Math.max(lastScript, entry.responseEnd);
  }
  if (lastScript > 0) marks['last script loaded'] = lastScript;
  return marks;
}
const READY = {
  blank:
    `document.readyState === 'complete' && performance.getEntriesByType('navigation')[0].loadEventEnd > 0 && ` +
    `!!(window.startMarks && window.startMarks['first frame painted'])`,
  floor: `!!(window.startMarks && window.startMarks['first frame painted'])`,
  page: `!!(window.startMarks && window.startMarks['first prompt painted'])`,
};

function blankFolder() {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-blank-'));
  writeFileSync(
    path.join(folder, 'index.html'),
    '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>Blank</title>\n</head>\n<body>\n</body>\n</html>\n',
  );
  return folder;
}

// A copy of the page's folder whose index.html runs the probe first.
function probedCopy(page, html = readFileSync(path.join(page, 'index.html'), 'utf8')) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-probed-'));
  for (const name of readdirSync(page)) copyFileSync(path.join(page, name), path.join(folder, name));
  writeFileSync(path.join(folder, 'start-probe.js'), `(${startProbe})();\n`);
  writeFileSync(
    path.join(folder, 'index.html'),
    html.replace(/<meta charset="utf-8">\n/, '$&<script src="start-probe.js"></script>\n'),
  );
  return folder;
}

// The page's HTML and style as a session shows them, without its scripts.
function withoutScripts(page) {
  let html = readFileSync(path.join(page, 'index.html'), 'utf8').replace(/<script[^>]*>[\s\S]*?<\/script>\n?/g, '');
  for (const [from, to] of [
    [/(<section id="guided"[^>]*) hidden>/, '$1>'],
    [/(<section id="folder-section"[^>]*) hidden>/, '$1>'],
    [/<div id="tool" hidden>/, '<div id="tool">'],
    [/<p id="no-scripts">/, '<p id="no-scripts" hidden>'],
  ]) {
    if (!from.test(html)) throw new Error(`${page}/index.html has changed: no ${from}`);
    html = html.replace(from, to);
  }
  return html;
}

async function untilTrue(test) {
  const deadline = Date.now() + 20000;
  while (!(await test())) {
    if (Date.now() > deadline) throw new Error('timed out: the page never showed its prompt');
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

async function puppeteerLoads(engine, urls) {
  const asRoot = process.getuid && process.getuid() === 0;
  const browser = await puppeteer.launch(
    engine === 'firefox'
      ? { browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true }
      : { executablePath: '/usr/bin/chromium', headless: true, args: asRoot ? ['--no-sandbox'] : [] },
  );
  const load = async (url, kind) => {
    const context = await browser.createBrowserContext();
    try {
      const tab = await context.newPage();
      await tab.setViewport({ width: 1280, height: 720 });
      await tab.evaluateOnNewDocument(`(${startProbe})()`);
      await tab.goto(url, { waitUntil: 'load' });
      await untilTrue(() => tab.evaluate(READY[kind]));
      return await tab.evaluate(`(${collect})()`);
    } finally {
      await context.close();
    }
  };
  try {
    return await alternate(load, urls);
  } finally {
    await browser.close();
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// Each WebKit load in a session of its own driver, given up and tried again
// where the driver hangs, as it may on a busy machine.
async function webkitLoads(urls) {
  const capabilities = new Capabilities();
  capabilities.set('browserName', 'MiniBrowser');
  capabilities.set('webkitgtk:browserOptions', {
    binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
    args: ['--automation'],
  });
  const once = async (url, kind, port) => {
    let driver = null;
    for (let attempt = 0; driver === null; attempt++) {
      try {
        driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
      } catch (error) {
        if (attempt === 50) throw error;
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    }
    try {
      await driver.manage().window().setRect({ width: 1280, height: 720 });
      await driver.get(url);
      await untilTrue(() => driver.executeScript(`return ${READY[kind]}`));
      return await driver.executeScript(`return (${collect})()`);
    } finally {
      await driver.quit();
    }
  };
  const load = async (url, kind) => {
    for (let attempt = 0; ; attempt++) {
      const port = await freePort();
      const driverProcess = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore' });
      let timer;
      try {
        return await Promise.race([
          once(url, kind, port),
          new Promise((resolve, reject) => {
            timer = setTimeout(() => reject(new Error('WebKit did not answer in 60 s')), 60000);
          }),
        ]);
      } catch (error) {
        if (attempt === 2) throw error;
        console.log(`  webkit: ${error.message}; trying that load again`);
      } finally {
        clearTimeout(timer);
        driverProcess.kill();
      }
    }
  };
  return alternate(load, urls);
}

// The loads, the blank page's, each page's and its floor's taking turns.
async function alternate(load, urls) {
  const runs = { blank: [], pages: urls.pages.map(() => []), floors: urls.pages.map(() => []) };
  for (let i = 0; i < LOADS; i++) {
    runs.blank.push(await load(urls.blank, 'blank'));
    for (const [k, { page, floor }] of urls.pages.entries()) {
      runs.pages[k].push(await load(page, 'page'));
      runs.floors[k].push(await load(floor, 'floor'));
    }
  }
  return runs;
}

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function report(engine, runs, pages) {
  const blankLoad = median(runs.blank.map((marks) => marks['load (navigation)']));
  const blankPainted = median(runs.blank.map((marks) => marks['first frame painted']));
  const row = (name, value) => `${name.padEnd(28)} ${value.toFixed(1).padStart(7)}`;
  console.log(`\n${engine}: medians of ${LOADS} cold loads from file://, ms since the navigation began`);
  console.log(`  ${row('blank page loaded', blankLoad)}`);
  console.log(`  ${row('blank page painted', blankPainted)}`);
  for (const [k, page] of runs.pages.entries()) {
    const names = new Set(page.flatMap((marks) => Object.keys(marks)));
    const rows = Array.from(names, (name) => {
      const values = page.map((marks) => marks[name]).filter((value) => value !== undefined);
      return [name, median(values), values.length];
    }).sort((a, b) => a[1] - b[1]);
    const at = (name) => median(page.map((marks) => marks[name]));
    const floor = median(runs.floors[k].map((marks) => marks['first frame painted']));
    console.log(`  ${pages[k]}:`);
    console.log(`    ${row('without its scripts: painted', floor)}`);
    for (const [name, value, count] of rows) {
      const seen = count < page.length ? ` (in ${count} loads)` : '';
      console.log(`    ${row(name, value)}${seen}`);
    }
    const after = (ms) => (ms - blankLoad).toFixed(1);
    console.log(`    first prompt after the blank page's load: ${after(at('first prompt'))} ms`);
    console.log(
      `    painted ${(at('first prompt painted') - blankPainted).toFixed(1)} ms after the blank page; ` +
        `the page without its scripts ${(floor - blankPainted).toFixed(1)} ms after it`,
    );
  }
}

const pages = options.page.map((folder) => path.resolve(folder));
const blank = blankFolder();
// WebKit's copies run the probe from a script of their own; the blank
// page's and the floor's hold no other.
const probedBlank = probedCopy(blank);
const probed = pages.map((page) => probedCopy(page));
const floors = pages.map((page) => probedCopy(page, withoutScripts(page)));
const home = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-measure-home-'));
process.env.HOME = home;
const url = (folder) => pathToFileURL(path.join(folder, 'index.html')).href;
try {
  for (const engine of options.engines.split(',')) {
    const urls = {
      blank: url(engine === 'webkit' ? probedBlank : blank),
      pages: pages.map((page, k) => ({ page: url(engine === 'webkit' ? probed[k] : page), floor: url(floors[k]) })),
    };
    const runs = engine === 'webkit' ? await webkitLoads(urls) : await puppeteerLoads(engine, urls);
    report(engine, runs, options.page);
  }
} finally {
  for (const folder of [blank, probedBlank, ...probed, ...floors, home])
    rmSync(folder, { recursive: true, force: true });
}
