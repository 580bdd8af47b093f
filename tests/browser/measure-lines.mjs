// How the console takes long input at the tool's menu, in each engine: a
// line of LENGTH wrong answers ("xxx..."), which the tool answers with
// three writes each, sent with Enter or pasted with its line end, and
// LENGTH/2 lines of one wrong answer pasted at once. Each in a fresh
// session, sent a few times into a transcript that grows: the median and
// the first send's time from the event to the tool waiting again (the tool
// runs inside the handler) and to the frame that shows it painted, and the
// nodes a send added to the transcript, or that the page refused it. Its
// floor is the same input through the page's host (web/tool-run.js) under
// Node.js, with no page at all: the tool's own time. A benchmark, not a
// test: it fails nothing.
//
// node measure-lines.mjs --page FOLDER [--lengths 4095,1048576] [--sends 5]
//                        [--engines chromium,firefox,webkit]
//
// A page that takes lines of any length takes long over a long one (32 s
// for a million characters, once): give it --lengths to match. A paste
// made by a script carries no text in Firefox. WebKit's MiniBrowser needs
// a display: run it under xvfb-run -a.

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import vm from 'node:vm';
import { openBrowser } from './browsers.mjs';

/* global document, requestAnimationFrame, ClipboardEvent, DataTransfer, KeyboardEvent */

const { values: options } = parseArgs({
  options: {
    page: { type: 'string' },
    lengths: { type: 'string', default: '4095,1048576' },
    sends: { type: 'string', default: '5' },
    engines: { type: 'string', default: 'chromium,firefox,webkit' },
  },
});
if (!options.page) {
  console.error(
    'usage: node measure-lines.mjs --page FOLDER [--lengths 4095,1048576] [--sends 5] ' +
      '[--engines chromium,firefox,webkit]',
  );
  process.exit(2);
}
const lengths = options.lengths.split(',').map(Number);
const sends = Number(options.sends);
const pageFile = path.join(path.resolve(options.page), 'index.html');

const median = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// The floor: the page's WebAssembly run by tool-run.js under Node.js, its
// output let go; the time from `text` given to the tool's next wait with
// nothing more to read.
function floor(text) {
  const page = readFileSync(pageFile, 'utf8');
  const wasm = new WebAssembly.Module(Buffer.from(page.match(/const base64 = "([A-Za-z0-9+/=]+)"/)[1], 'base64'));
  const source = fileURLToPath(new URL('../../web/tool-run.js', import.meta.url));
  const context = vm.createContext({ TextDecoder, TextEncoder, console });
  vm.runInContext(readFileSync(source, 'utf8'), context, { filename: source });
  const toolRun = vm.runInContext('toolRun', context);
  const times = [];
  let typed = new Uint8Array(0);
  let wait = null; // the tool's read that found nothing typed
  const input = (room, give) => {
    if (typed.length === 0) {
      wait = { room, give };
      return;
    }
    const bytes = typed.subarray(0, room);
    typed = typed.subarray(bytes.length);
    give(bytes);
  };
  toolRun.start(wasm, { output: () => {}, input, files: { named: () => null, written: () => {} } });
  for (let i = 0; i < sends; i++) {
    typed = new TextEncoder().encode(text);
    const { room, give } = wait;
    const start = performance.now();
    // The tool runs on inside give, to its next read that finds nothing.
    input(room, give);
    times.push(performance.now() - start);
  }
  return median(times);
}

// Runs in the page: sends `piece` repeated `count` times, then `end`, as the person
// would, by Enter on it in the answer field or by a paste there, and gives
// the times to the handler's end and to the next frame, the nodes it added
// to the transcript, and whether the page refused it; null where a paste
// made by a script carries no text.
function sendOnce(how, piece, count, end) {
  const text = piece.repeat(count) + end;
  const answer = document.getElementById('answer');
  const transcript = document.getElementById('transcript');
  const note = document.getElementById('answer-note');
  const nodes = transcript.childNodes.length;
  answer.focus();
  answer.value = how === 'Enter' ? text : '';
  const transfer = new DataTransfer();
  transfer.setData('text/plain', text);
  const event =
    how === 'Enter'
      ? new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true })
      : new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true });
  if (how !== 'Enter' && event.clipboardData.getData('text/plain') !== text) {
    return null;
  }
  const start = performance.now();
  answer.dispatchEvent(event);
  const handled = performance.now() - start;
  return new Promise((resolve) => {
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        resolve({
          handled,
          painted: performance.now() - start,
          added: transcript.childNodes.length - nodes,
          refused: note !== null && note.textContent.trim() !== '',
        });
        answer.value = '';
        answer.dispatchEvent(new Event('input'));
      };
      channel.port2.postMessage(null);
    });
  });
}

const url = pathToFileURL(pageFile).href;
console.log(`input at the menu, ms (medians of ${sends}), and the nodes a send added to the transcript`);
// What is sent: its name, how, and its text as a piece, a count and an end.
const inputs = lengths.flatMap((length) => [
  [`a line of ${length.toLocaleString('en-US')}, Enter`, 'Enter', 'x', length, ''],
  ['that line and its end pasted', 'paste', 'x', length, '\n'],
  [`${(length >> 1).toLocaleString('en-US')} lines of one pasted`, 'paste', 'x\n', length >> 1, ''],
]);
// Enter gives the tool the line with its end.
const floors = inputs.map(([, how, piece, count, end]) =>
  floor(piece.repeat(count) + end + (how === 'Enter' ? '\n' : '')),
);
for (const engine of options.engines.split(',')) {
  const browser = await openBrowser(engine);
  try {
    for (const [i, [name, how, piece, count, end]] of inputs.entries()) {
      // Each in a fresh session: a transcript grown by the others would
      // take longer to lay out.
      await browser.goto(url);
      for (let j = 0; j < 100 && !(await browser.run('() => /\\[3\\]\\? $/.test(document.body.innerText)')); j++) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      const runs = [];
      for (let j = 0; j < sends; j++) {
        runs.push(await browser.run(sendOnce.toString(), how, piece, count, end));
      }
      if (runs[0] === null) {
        console.log(`${engine}, ${name}: a paste made by a script carries no text here`);
        continue;
      }
      const at = (key) => median(runs.map((run) => run[key])).toFixed(1);
      console.log(
        `${engine}, ${name}: ${runs[0].refused ? 'refused' : 'taken'} in ${at('handled')} ` +
          `(the first ${runs[0].handled.toFixed(1)}), painted ${at('painted')} ` +
          `(${runs[0].painted.toFixed(1)}), floor ${floors[i].toFixed(1)}; ${runs[0].added} nodes`,
      );
    }
  } finally {
    await browser.close();
  }
}
