// How soon the page shows the tool's first prompt, opened from file://, in
// each engine beside a blank page opened the same way: medians of cold loads
// (a fresh browser context each in Chromium and Firefox, a fresh WebKit
// session each), the page's loads alternating with the blank page's. Beside
// the prompt it prints where the time went: when the WebAssembly's text was
// decoded, when its compiling and instantiating began and ended, when the
// scripts that set the page's globals ran, and when the prompt was painted.
// A benchmark, not a test: it fails nothing. "first prompt" is when the
// prompt is in the page, the work of the task that put it there done.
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
  const marks = {};
  window.startMarks = marks;
  const mark = (name) => {
    if (!(name in marks)) marks[name] = performance.now();
  };
  const prompted = () => {
    const transcript = document.getElementById('transcript');
    if (transcript && !('first prompt' in marks) && /(\? |--> )$/.test(transcript.textContent)) {
      mark('first prompt');
      // A message sent from a frame's callback arrives once that frame is
      // painted.
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => mark('first prompt painted');
        channel.port2.postMessage(null);
      });
    }
  };
  new MutationObserver(prompted).observe(document, { subtree: true, childList: true, characterData: true });
  document.addEventListener('DOMContentLoaded', () => mark('DOMContentLoaded'));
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
  // The scripts' globals, as each script that sets one runs.
  for (const name of ['mapDataToolWasm', 'createMapDataTool']) {
    let value;
    Object.defineProperty(window, name, {
      configurable: true,
      get: () => value,
      set: (next) => {
        mark(`${name} set`);
        value = next;
      },
    });
  }
}

// What the probe and the navigation saw, once the prompt is there (or the
// blank page has loaded).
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
const READY = (blank) =>
  blank
    ? `document.readyState === 'complete' && performance.getEntriesByType('navigation')[0].loadEventEnd > 0`
    : `!!(window.startMarks && window.startMarks['first prompt painted'])`;

function blankFolder() {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-blank-'));
  writeFileSync(
    path.join(folder, 'blank.html'),
    '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>Blank</title>\n</head>\n<body>\n</body>\n</html>\n',
  );
  return folder;
}

// A copy of the page's folder whose index.html runs the probe first.
function probedCopy(page) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-probed-'));
  for (const name of readdirSync(page)) copyFileSync(path.join(page, name), path.join(folder, name));
  writeFileSync(path.join(folder, 'start-probe.js'), `(${startProbe})();\n`);
  const html = readFileSync(path.join(page, 'index.html'), 'utf8');
  writeFileSync(
    path.join(folder, 'index.html'),
    html.replace(/<meta charset="utf-8">\n/, '$&<script src="start-probe.js"></script>\n'),
  );
  return folder;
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
  const load = async (url, blank) => {
    const context = await browser.createBrowserContext();
    try {
      const tab = await context.newPage();
      await tab.setViewport({ width: 1280, height: 720 });
      if (!blank) await tab.evaluateOnNewDocument(`(${startProbe})()`);
      await tab.goto(url, { waitUntil: 'load' });
      await untilTrue(() => tab.evaluate(READY(blank)));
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
  const once = async (url, blank, port) => {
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
      await untilTrue(() => driver.executeScript(`return ${READY(blank)}`));
      return await driver.executeScript(`return (${collect})()`);
    } finally {
      await driver.quit();
    }
  };
  const load = async (url, blank) => {
    for (let attempt = 0; ; attempt++) {
      const port = await freePort();
      const driverProcess = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore' });
      let timer;
      try {
        return await Promise.race([
          once(url, blank, port),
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

// The loads, the blank page's and each page's taking turns.
async function alternate(load, urls) {
  const runs = { blank: [], pages: urls.pages.map(() => []) };
  for (let i = 0; i < LOADS; i++) {
    runs.blank.push(await load(urls.blank, true));
    for (const [k, url] of urls.pages.entries()) {
      runs.pages[k].push(await load(url, false));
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
  console.log(`\n${engine}: medians of ${LOADS} cold loads from file://, ms since the navigation began`);
  console.log(`  blank page loaded              ${blankLoad.toFixed(1).padStart(7)}`);
  for (const [k, page] of runs.pages.entries()) {
    const names = new Set(page.flatMap((marks) => Object.keys(marks)));
    const rows = Array.from(names, (name) => {
      const values = page.map((marks) => marks[name]).filter((value) => value !== undefined);
      return [name, median(values), values.length];
    }).sort((a, b) => a[1] - b[1]);
    const prompt = median(page.map((marks) => marks['first prompt']));
    console.log(`  ${pages[k]}:`);
    for (const [name, value, count] of rows) {
      const seen = count < page.length ? ` (in ${count} loads)` : '';
      console.log(`    ${name.padEnd(28)} ${value.toFixed(1).padStart(7)}${seen}`);
    }
    console.log(`    first prompt after the blank page's load: ${(prompt - blankLoad).toFixed(1)} ms`);
  }
}

const pages = options.page.map((folder) => path.resolve(folder));
const blank = blankFolder();
const probed = pages.map(probedCopy);
const home = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-measure-home-'));
process.env.HOME = home;
try {
  for (const engine of options.engines.split(',')) {
    const urls = {
      blank: pathToFileURL(path.join(blank, 'blank.html')).href,
      pages: (engine === 'webkit' ? probed : pages).map(
        (folder) => pathToFileURL(path.join(folder, 'index.html')).href,
      ),
    };
    const runs = engine === 'webkit' ? await webkitLoads(urls) : await puppeteerLoads(engine, urls);
    report(engine, runs, options.page);
  }
} finally {
  for (const folder of [blank, ...probed, home]) rmSync(folder, { recursive: true, force: true });
}
