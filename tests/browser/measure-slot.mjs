// How soon a file put in a slot is told for what it is, once the browser
// has read it: with the Mac file (1,400,000 bytes) in its slot, PC files of
// growing sizes up to the page's limit, 256 MiB, are dropped in turn on the
// PC file's slot, and for each the time from the file's bytes read to the
// slot naming it with both kinds of map data compared beside Copy, in the
// page and in the frame painted after. A benchmark, not a test: it fails
// nothing. Its floor is one frame, 16.7 ms at 60 frames a second.
//
// node measure-slot.mjs --page FOLDER [--engines chromium,firefox,webkit]
//
// WebKit's MiniBrowser needs a display: run it under xvfb-run -a.

import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { openBrowser } from './browsers.mjs';
import { fixtureBytes, fixtureOf } from './fixtures.mjs';
import { PAINTED } from './in-page.mjs';

/* global document, DataTransfer, DragEvent, MutationObserver */

const { values: options } = parseArgs({
  options: {
    page: { type: 'string' },
    engines: { type: 'string', default: 'chromium,firefox,webkit' },
  },
});
if (!options.page) {
  console.error('usage: node measure-slot.mjs --page FOLDER [--engines chromium,firefox,webkit]');
  process.exit(2);
}

const MiB = 1024 * 1024;
const SIZES = [1 * MiB, 16 * MiB, 64 * MiB, 256 * MiB];

// Runs in the page: drops the file on its slot and gives the time from its
// bytes read (the browser's arrayBuffer settled) to the slot naming it (and
// the kinds compared, once both slots are filled), and to the frame after.
// The file is made first; fixtureOf and PAINTED are given beside it.
function dropOnce([name, size, slot, program, compared]) {
  const file = new File([fixtureOf({ size, seed: size % 1000, program })], name);
  const read = file.arrayBuffer;
  let readAt = 0;
  file.arrayBuffer = () =>
    read.call(file).then((bytes) => {
      readAt = performance.now();
      return bytes;
    });
  const slotFile = document.querySelector(`${slot} .slot-file`);
  const kinds = document.getElementById('kinds-facts');
  return new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (readAt === 0 || !slotFile.textContent.includes(name) || (compared && kinds.children.length === 0)) return;
      observer.disconnect();
      const shown = performance.now() - readAt;
      PAINTED().then(() => resolve({ shown, painted: performance.now() - readAt }));
    });
    observer.observe(document.getElementById('guided'), { childList: true, subtree: true, characterData: true });
    const transfer = new DataTransfer();
    transfer.items.add(file);
    document
      .querySelector(slot)
      .dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
}

const url = pathToFileURL(path.join(path.resolve(options.page), 'index.html')).href;
console.log('a file dropped on the PC file slot, from its bytes read to the slot telling it, ms');
for (const engine of options.engines.split(',')) {
  const browser = await openBrowser(engine);
  try {
    await browser.goto(url);
    for (let i = 0; i < 100 && !(await browser.run('() => /\\[3\\]\\? $/.test(document.body.innerText)')); i++) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const drop = `(given) => { ${fixtureBytes}; ${fixtureOf}; const PAINTED = ${PAINTED}; return (${dropOnce})(given); }`;
    await browser.run(drop, ['data.bin', 1400000, '#mac-slot', false, false]);
    const told = [];
    for (const size of SIZES) {
      const { shown, painted } = await browser.run(drop, [`game-${size / MiB}.exe`, size, '#pc-slot', true, true]);
      told.push(`${size / MiB} MiB ${shown.toFixed(1)} (painted ${painted.toFixed(1)})`);
    }
    console.log(`${engine}: ${told.join(', ')}`);
  } finally {
    await browser.run('() => window.addEventListener("beforeunload", (e) => e.stopImmediatePropagation(), true)');
    await browser.close();
  }
}
