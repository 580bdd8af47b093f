// How soon a guided copy's result follows the click on Copy, in each
// engine, with a game's two files in the slots (a PC file of 700,000 bytes
// and a Mac file of 1,400,000): the median and the slowest of a run of
// copies, both ways, from the click to the result in the page, and to the
// frame that shows it painted. A benchmark, not a test: it fails nothing.
// Its floor is one frame, 16.7 ms at 60 frames a second.
//
// node measure-copy.mjs --page FOLDER [--copies 24] [--engines chromium,firefox,webkit]
//
// WebKit's MiniBrowser needs a display: run it under xvfb-run -a.

import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { openBrowser } from './browsers.mjs';
import { fixtureBytes, fixtureOf } from './fixtures.mjs';
import { PAINTED } from './in-page.mjs';

/* global document, MutationObserver */

const { values: options } = parseArgs({
  options: {
    page: { type: 'string' },
    copies: { type: 'string', default: '24' },
    engines: { type: 'string', default: 'chromium,firefox,webkit' },
  },
});
if (!options.page) {
  console.error('usage: node measure-copy.mjs --page FOLDER [--copies 24] [--engines chromium,firefox,webkit]');
  process.exit(2);
}

// Runs in the page: drops the two files on their slots, the PC file a
// Windows program, as the cases' (harness.mjs).
const FILL = `(fixtureBytes, fixtureOf) => {
  for (const [name, size, seed, slot, program] of [['game.exe', 700000, 11, '#pc-slot', true], ['data.bin', 1400000, 12, '#mac-slot', false]]) {
    const transfer = new DataTransfer();
    transfer.items.add(new File([fixtureOf({ size, seed, program })], name));
    document.querySelector(slot).dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }
}`;

// Runs in the page: chooses the direction, clicks Copy and gives the time
// from the click to the result's first change, and to the frame after it;
// PAINTED is given beside it.
function copyOnce(direction) {
  document.querySelector(`input[name="direction"][value="${direction}"]`).click();
  document.querySelector('input[name="variant"][value="original"]').click();
  const result = document.getElementById('guided-result');
  return new Promise((resolve) => {
    let clicked = 0;
    const observer = new MutationObserver(() => {
      if (!/Copied/.test(result.textContent)) return;
      observer.disconnect();
      const shown = performance.now() - clicked;
      PAINTED().then(() => resolve({ shown, painted: performance.now() - clicked }));
    });
    observer.observe(result, { childList: true, subtree: true, characterData: true });
    document.getElementById('copy').addEventListener('click', () => (clicked = performance.now()), {
      capture: true,
      once: true,
    });
    document.getElementById('copy').click();
  });
}

const median = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const url = pathToFileURL(path.join(path.resolve(options.page), 'index.html')).href;
console.log(`a guided copy, from the click on Copy, ms (median and slowest of ${options.copies})`);
for (const engine of options.engines.split(',')) {
  const browser = await openBrowser(engine);
  try {
    await browser.goto(url);
    for (let i = 0; i < 100 && !(await browser.run('() => /\\[3\\]\\? $/.test(document.body.innerText)')); i++) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    await browser.run(`() => { ${fixtureBytes}; ${fixtureOf}; (${FILL})(fixtureBytes, fixtureOf); }`);
    await new Promise((resolve) => setTimeout(resolve, 500));
    const times = [];
    const copy = `(direction) => { const PAINTED = ${PAINTED}; return (${copyOnce})(direction); }`;
    for (let i = 0; i < Number(options.copies); i++) {
      times.push(await browser.run(copy, i % 2 ? 'mac-to-pc' : 'pc-to-mac'));
    }
    const shown = times.map((time) => time.shown);
    const painted = times.map((time) => time.painted);
    console.log(
      `${engine}: result in the page ${median(shown).toFixed(1)} (slowest ${Math.max(...shown).toFixed(1)}), ` +
        `painted ${median(painted).toFixed(1)} (slowest ${Math.max(...painted).toFixed(1)})`,
    );
  } finally {
    // Nothing saved: the page would ask before it is left.
    await browser.run('() => window.addEventListener("beforeunload", (e) => e.stopImmediatePropagation(), true)');
    await browser.close();
  }
}
