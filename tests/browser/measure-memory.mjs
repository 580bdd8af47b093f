// The page's peak memory in headless Chromium with a Mac file of 256 MiB, the most the page takes (a
// sparse one): the file picked into its slot, a guided copy into it, its
// Save, the end of the session and Start again. Memory is the resident set
// of Chromium's renderer processes, read from /proc every 20 ms; the times
// are those of each step as the page shows it.
//
// node measure-memory.mjs [--page FOLDER]
//
// FOLDER is the page's build, build-web/web in the source tree unless given.

import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';
import { sleep } from './in-page.mjs';

const USAGE = 'usage: node measure-memory.mjs [--page FOLDER]';
function usage(problem) {
  console.error(`measure-memory.mjs: ${problem}\n${USAGE}`);
  process.exit(2);
}
const sourceTree = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
let values;
try {
  ({ values } = parseArgs({
    options: { page: { type: 'string', default: path.join(sourceTree, 'build-web', 'web') } },
  }));
} catch (error) {
  usage(error.message);
}
const page = values.page;
if (!existsSync(path.join(page, 'index.html'))) {
  usage(
    `${page} holds no index.html: build the page (cmake --preset web && cmake --build --preset web) or name its folder`,
  );
}
const LIMIT = 256 * 1024 * 1024;

// Resident kilobytes of each process descended from `root` whose command
// line says it is a renderer.
function rendererKilobytes(root) {
  const parents = new Map();
  const renderers = [];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      parents.set(pid, status.match(/PPid:\s+(\d+)/)[1]);
      if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) {
        const rss = status.match(/VmRSS:\s+(\d+)/);
        renderers.push([pid, rss ? Number(rss[1]) : 0]);
      }
    } catch {
      // gone meanwhile
    }
  }
  const under = (pid) => {
    for (let p = pid; p && p !== '0' && p !== '1'; p = parents.get(p)) {
      if (p === String(root)) return true;
    }
    return false;
  };
  return renderers.filter(([pid]) => under(pid)).reduce((sum, [, kb]) => sum + kb, 0);
}

const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-memory-'));
const home = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-memory-home-'));
process.env.HOME = home;
const big = path.join(folder, 'big.bin');
writeFileSync(big, '');
truncateSync(big, LIMIT);
const game = path.join(folder, 'game.exe');
writeFileSync(game, Buffer.alloc(700000, 7));

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  defaultViewport: { width: 1280, height: 720 },
  args: process.getuid() === 0 ? ['--no-sandbox'] : [],
});
const root = browser.process().pid;
let peak = 0;
let step = 'start';
const peaks = {};
const sampler = setInterval(() => {
  const kb = rendererKilobytes(root);
  peak = Math.max(peak, kb);
  peaks[step] = Math.max(peaks[step] || 0, kb);
}, 20);
const tab = await browser.newPage();
const until = async (test) => {
  while (!(await tab.evaluate(`(${test})()`))) await sleep(20);
};
const timed = async (name, action) => {
  step = name;
  const start = Date.now();
  await action();
  console.log(`${name}: ${Date.now() - start} ms, renderers' peak ${(peaks[name] / 1024).toFixed(0)} MB`);
};
const prompt = "() => /\\? $/.test(document.getElementById('transcript').textContent)";

await timed('load', async () => {
  await tab.goto(pathToFileURL(path.join(page, 'index.html')).href);
  await until(prompt);
});
await tab.evaluate('HTMLAnchorElement.prototype.click = function () {}');
await timed('pick the 256 MiB Mac file', async () => {
  const [chooser] = await Promise.all([tab.waitForFileChooser(), tab.click('#mac-slot .slot-button')]);
  await chooser.accept([big]);
  await until("() => document.getElementById('mac-slot-file').textContent.includes('big.bin')");
});
await timed('pick the PC file', async () => {
  const [chooser] = await Promise.all([tab.waitForFileChooser(), tab.click('#pc-slot .slot-button')]);
  await chooser.accept([game]);
  await until("() => document.getElementById('pc-slot-file').textContent.includes('game.exe')");
});
await tab.click('input[value="pc-to-mac"]');
await tab.click('input[value="original"]');
await timed('guided copy into it', async () => {
  await tab.click('#copy');
  await until("() => document.querySelector('#guided-result button') !== null");
});
await timed('save it', async () => {
  await tab.click('#guided-result button');
  await until("() => document.getElementById('guided-result').textContent.includes('downloads')");
});
await timed('answer the menu', async () => {
  await tab.click('#answer');
  await tab.keyboard.type('1');
  await tab.keyboard.press('Enter');
  await until("() => /--> $/.test(document.getElementById('transcript').textContent)");
});
await timed('end and start again', async () => {
  await tab.keyboard.type('none.exe none.bin 3');
  await tab.keyboard.press('Enter');
  await until("() => !document.getElementById('session-end').hidden");
  await tab.click('#start-again');
  await until(
    "() => document.getElementById('session-end').hidden && " +
      "/\\? $/.test(document.getElementById('transcript').textContent)",
  );
});
await sleep(500);
clearInterval(sampler);
console.log(`peak of the renderers' resident memory: ${(peak / 1024).toFixed(0)} MB`);
await browser.close();
rmSync(folder, { recursive: true, force: true });
rmSync(home, { recursive: true, force: true });
