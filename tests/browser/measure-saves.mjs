// What each browser saves of a big changed file: the page is given the PC
// file and a Mac file of each size, makes a guided copy into the Mac file,
// and its Save button starts a real download, which must hold the bytes the
// Linux tool makes. A size over the page's limit is refused by the page.
//
// node measure-saves.mjs --page FOLDER --linux-tool PATH [--mb 256,512]
// (WebKit needs a display: run it under xvfb-run -a.)

import { spawnSync } from 'node:child_process';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { openBrowser } from './browsers.mjs';
import { fixtureBytes, fixtureOf } from './fixtures.mjs';
import { sleep } from './in-page.mjs';

const argument = (name, fallback) =>
  process.argv.includes(`--${name}`) ? process.argv[process.argv.indexOf(`--${name}`) + 1] : fallback;
const page = argument('page');
const linuxTool = argument('linux-tool');
if (!page || !linuxTool) {
  console.error('usage: node measure-saves.mjs --page FOLDER --linux-tool PATH [--mb 256,512]');
  process.exit(2);
}
const sizes = argument('mb', '256,512')
  .split(',')
  .map((mb) => Number(mb) * 1024 * 1024);
// The PC file a Windows program, as the cases make it (harness.mjs).
const GAME = { name: 'game.exe', size: 700000, seed: 11, program: true };
const INPUT = '1 game.exe big.bin 1\n3\n';

// What the Linux tool makes of the Mac file.
function linuxResult(big) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-saves-'));
  try {
    for (const file of [GAME, big]) {
      writeFileSync(path.join(folder, file.name), fixtureOf(file));
    }
    spawnSync(path.resolve(linuxTool), [], { cwd: folder, input: INPUT });
    return readFileSync(path.join(folder, big.name));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const DROP = `async (files, selector) => {
  ${fixtureBytes};
  ${fixtureOf};
  const transfer = new DataTransfer();
  for (const file of files) transfer.items.add(new File([fixtureOf(file)], file.name));
  document.querySelector(selector).dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
}`;
const SHOWS = `(selector) => { const e = document.querySelector(selector); return e ? e.textContent : ''; }`;

async function until(browser, test, seconds) {
  for (let i = 0; i < seconds * 10; i++) {
    const result = await test();
    if (result) {
      return result;
    }
    await sleep(100);
  }
  return null;
}

// The downloaded file of that name once complete, searched for in the folder.
function downloaded(folder, name, size) {
  const found = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const at = path.join(dir, entry.name);
      if (entry.isDirectory()) {
        walk(at);
      } else if (entry.name === name) {
        found.push(at);
      }
    }
  };
  walk(folder);
  return found.find((at) => statSync(at).size === size && !existsSync(at + '.part')) || null;
}

const home = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-saves-home-'));
process.env.HOME = home;
for (const size of sizes) {
  const big = { name: 'big.bin', size, seed: 17 };
  const expected = linuxResult(big);
  for (const kind of ['chromium', 'firefox', 'webkit']) {
    const downloads = mkdtempSync(path.join(home, 'downloads-'));
    const browser = await openBrowser(kind, false, downloads);
    const start = Date.now();
    let outcome;
    try {
      await browser.goto(pathToFileURL(path.join(page, 'index.html')).href);
      await until(browser, async () => (await browser.run(SHOWS, '#transcript')).endsWith('? '), 20);
      if (browser.pickFiles) {
        // Picked from the disk, as people do: the browser keeps no copy.
        for (const [file, slot] of [
          [GAME, '#pc-slot'],
          [big, '#mac-slot'],
        ]) {
          const at = path.join(home, file.name);
          writeFileSync(at, fixtureOf(file));
          await browser.pickFiles(`${slot} .slot-button`, [at]);
        }
      } else {
        // WebKit's driver cannot answer a file chooser: the page makes them.
        await browser.run(DROP, [GAME], '#pc-slot');
        await browser.run(DROP, [big], '#mac-slot');
      }
      const taken = await until(
        browser,
        async () => {
          const [slot, note] = [await browser.run(SHOWS, '#mac-slot-file'), await browser.run(SHOWS, '#mac-slot-note')];
          return slot.includes('big.bin') ? 'taken' : note !== '' ? note : null;
        },
        120,
      );
      if (taken !== 'taken') {
        outcome = `refused by the page: ${taken}`;
      } else {
        await browser.click('input[name="direction"][value="pc-to-mac"]');
        await browser.click('input[name="variant"][value="original"]');
        await browser.click('#copy');
        await until(browser, async () => (await browser.run(SHOWS, '#guided-result')).includes('has changed'), 120);
        await browser.click('#guided-result button[data-name="big.bin"]');
        const outcomes = [];
        // Saved twice, as a person may: the first save's bytes may still be
        // held for its download when the second starts.
        for (const time of ['first', 'second']) {
          await browser.click('#guided-result button[data-name="big.bin"]');
          const found = await until(
            browser,
            async () => {
              const note = await browser.run(SHOWS, '#guided-result p:last-child');
              return downloaded(downloads, 'big.bin', expected.length) || (note.includes('could not') ? note : null);
            },
            120,
          );
          const same = found && found.startsWith(downloads) && readFileSync(found).equals(expected);
          outcomes.push(
            found && found.startsWith(downloads)
              ? `${time} save ${statSync(found).size} bytes, ${same ? "the Linux tool's" : "NOT the Linux tool's"}`
              : `${time} save: ${found || 'no complete download within 2 minutes'}`,
          );
          rmSync(downloads, { recursive: true, force: true });
          mkdirSync(downloads);
        }
        outcome = outcomes.join('; ');
      }
    } catch (error) {
      outcome = `failed: ${error.message.split('\n')[0]}`;
    } finally {
      await browser.close();
    }
    console.log(`${kind}, ${size / 1024 / 1024} MiB: ${outcome} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
  }
}
rmSync(home, { recursive: true, force: true });
