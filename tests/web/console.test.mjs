// The console's account of a session without a browser: web/console.js,
// imported afresh for each case in a stand-in for the few elements it uses,
// given the tool's writes and reads as web/tool-run.js gives them. What it
// draws in the transcript, what it sends the tool, and what it refuses.
//
// node --test tests/web/console.test.mjs

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import test from 'node:test';

const MENU = 'PC to Mac [1] or Mac to PC [2] or exit [3]? ';
const WRONG = 'Sorry, Invalid entry! ';
// What the tool prints for a wrong answer at its menu, from the line end
// that closes the answer's line to the menu again.
const ANSWERED = `\n${WRONG}\n${MENU}\n`;

// The answer field's maxlength, as the page holds it.
const html = readFileSync(new URL('../../web/index.html', import.meta.url), 'utf8');
const field = html.match(/<input [^>]*id="answer"[^>]*>/)[0];
const ROOM = Number((field.match(/maxlength="(\d+)"/) || [])[1]);

// Text as a failure shows it: a long run of one letter as its count.
const brief = (text) => text.replace(/(.)\1{9,}/g, (run, letter) => `${letter}×${run.length}`);

// A stand-in for each element the console uses: what it was given, and
// the listeners it holds.
function element() {
  return {
    childNodes: [],
    get lastChild() {
      return this.childNodes[this.childNodes.length - 1] || null;
    },
    listeners: {},
    hidden: false,
    value: '',
    selectionStart: 0,
    selectionEnd: 0,
    maxLength: -1,
    textContent: '',
    scrollTop: 0,
    scrollHeight: 0,
    clientHeight: 0,
    appendChild(node) {
      this.childNodes.push(node);
      return node;
    },
    replaceChildren() {
      this.childNodes = [];
    },
    addEventListener(type, listener) {
      (this.listeners[type] ||= []).push(listener);
    },
    focus() {},
    scrollIntoView() {},
    getBoundingClientRect: () => ({ top: 0, bottom: 10, height: 10 }),
  };
}

// A fresh console at a session's start: the module imported anew, its
// elements looked up as it loads.
let imported = 0;
async function newConsole() {
  const elements = {};
  for (const id of ['transcript', 'answer', 'answer-prompt', 'answer-note', 'console']) elements[id] = element();
  elements.answer.maxLength = Number.isNaN(ROOM) ? -1 : ROOM;
  const document = {
    activeElement: elements.answer,
    getElementById: (id) => elements[id],
    createTextNode: (data) => ({
      data,
      appendData(more) {
        this.data += more;
      },
    }),
    createElement: () => ({ className: '', textContent: '' }),
  };
  Object.assign(globalThis, {
    document,
    window: { addEventListener() {}, getSelection: () => ({ isCollapsed: true }), innerHeight: 720 },
    ResizeObserver: class {
      observe() {}
    },
    requestAnimationFrame: () => {},
  });
  const toolConsole = await import(new URL(`../../web/console.js?fresh=${++imported}`, import.meta.url));
  toolConsole.begin();
  const read = []; // what the tool was given, read by read
  let waiting = null; // the tool's read while it waits
  const tool = {
    console: toolConsole,
    elements,
    read,
    write: (text) => toolConsole.streams.output(new TextEncoder().encode(text)),
    // A read of up to `room` bytes that `then` takes when it is given.
    wait(room = 1025, then = () => {}) {
      waiting = then;
      toolConsole.streams.input(room, (bytes) => {
        waiting = null;
        read.push(new TextDecoder().decode(bytes));
        then(bytes);
      });
    },
    waits: () => waiting !== null,
    // The transcript as it is drawn: a text of the tool's or an echo.
    drawn: () =>
      elements.transcript.childNodes.map((n) => ('data' in n ? ['text', n.data] : [n.className, n.textContent])),
    fire(type, more = {}) {
      const event = { defaultPrevented: false, preventDefault: () => (event.defaultPrevented = true), ...more };
      for (const listener of elements.answer.listeners[type] || []) listener(event);
      return event;
    },
    note: () => elements['answer-note'].textContent.trim(),
  };
  return tool;
}

// The tool at its menu as the real one answers there: each character that is
// not a blank a wrong answer, answered in three writes, and the menu again.
function atMenu(tool) {
  const answer = (bytes) => {
    for (const byte of bytes) {
      if (!/\s/.test(String.fromCharCode(byte))) {
        tool.write('\n');
        tool.write(WRONG + '\n');
        tool.write(MENU + '\n');
      }
    }
    tool.wait(1025, answer);
  };
  tool.write('\n\n');
  tool.write(MENU);
  tool.wait(1025, answer);
}

test('the answer field takes a line of at most its maxlength', async () => {
  assert.ok(ROOM > 0, `web/index.html: the answer field has a maxlength (${field})`);
});

// Steps: write TEXT, wait (the tool reads and finds nothing), send LINE
// (sendLine, as Enter does), end, settle (the task's end: its microtasks).
const DRAWN = [
  [
    'the writes of a run up to its wait are one text',
    [['write', 'This is '], ['write', 'the banner.'], ['write', '\n'], ['write', MENU], ['wait']],
    [['text', 'This is the banner.\n' + MENU]],
  ],
  [
    'the tool\u2019s answer to a line is one text after its echo',
    [
      ['write', MENU],
      ['wait'],
      ['send', 'x'],
      ['write', '\n'],
      ['write', WRONG + '\n'],
      ['write', MENU + '\n'],
      ['wait'],
    ],
    [
      ['text', MENU],
      ['echo', 'x\n'],
      ['text', ANSWERED],
    ],
  ],
  [
    'what it prints before it ends is drawn at its end',
    [['write', MENU], ['wait'], ['send', '3'], ['write', '\n'], ['write', 'We\u2019re through! '], ['end']],
    [
      ['text', MENU],
      ['echo', '3\n'],
      ['text', '\nWe\u2019re through! '],
    ],
  ],
  [
    'a run that stops without a read or an end is drawn at the end of its task',
    [['write', 'This is '], ['write', 'the banner.'], ['settle']],
    [['text', 'This is the banner.']],
  ],
  [
    'a text drawn before the run went on is added to',
    [['write', 'This is '], ['settle'], ['write', 'the banner.'], ['wait']],
    [['text', 'This is the banner.']],
  ],
];

for (const [name, steps, expected] of DRAWN) {
  test(name, async () => {
    const tool = await newConsole();
    for (const [what, text] of steps) {
      if (what === 'write') tool.write(text);
      if (what === 'wait') tool.wait();
      if (what === 'send') tool.console.sendLine(text);
      if (what === 'end') tool.console.end();
      if (what === 'settle') await Promise.resolve();
    }
    assert.deepEqual(tool.drawn(), expected, 'the transcript holds these texts and echoes');
  });
}

test('a long line of answers typed ahead is drawn as one text, whatever the tool writes for it', async () => {
  const tool = await newConsole();
  atMenu(tool);
  const line = 'x'.repeat(100000);
  tool.console.sendLine(line);
  const drawn = tool.drawn();
  assert.equal(drawn.length, 3, `the menu, the echo and the answers: ${drawn.length} nodes`);
  assert.deepEqual(drawn[1].map(brief), ['echo', brief(line + '\n')], 'the line is echoed whole');
  assert.ok(drawn[2][1] === ANSWERED.repeat(line.length), 'every answer is drawn, in order');
  assert.equal(brief(tool.read.join('')), brief(line + '\n'), 'the tool is given the line whole, read by read');
  assert.equal(tool.console.state(), 'menu', 'the tool waits at its menu once it has read it');
});

test('pasted lines are echoed each where the tool reads it, and the page hears of its last wait only', async () => {
  const tool = await newConsole();
  atMenu(tool);
  const heard = [];
  tool.console.onState((state) => heard.push(state));
  const event = tool.fire('paste', { clipboardData: { getData: () => 'a\nb\nxy\n' } });
  assert.ok(event.defaultPrevented, 'the lines are not left in the field');
  assert.deepEqual(heard, ['working', 'menu'], 'the states the page hears');
  assert.deepEqual(tool.read, ['a\n', 'b\n', 'xy\n'], 'the tool is given a line a read');
  const answers = (wrong) => ['text', ANSWERED.repeat(wrong)];
  assert.deepEqual(
    tool.drawn().slice(1),
    [['echo', 'a\n'], answers(1), ['echo', 'b\n'], answers(1), ['echo', 'xy\n'], answers(2)],
    'each line echoed before what the tool answers to it',
  );
});

// A paste at the answer field: what it holds and where its selection is,
// what is pasted, and then whether the paste is left to the browser,
// the lines it sends, what the field holds and what the page notes.
const refusal = (length) =>
  `Not pasted: ${length.toLocaleString('en-US')} characters, and the answer field takes at most ` +
  `${ROOM.toLocaleString('en-US')} at a time.`;
const x = (n) => 'x'.repeat(n);
const PASTES = [
  ['a line as long as the field takes', ['', 0, 0], x(ROOM), { left: true, sent: [], value: '', note: '' }],
  ['that line and its end', ['', 0, 0], x(ROOM) + '\r\n', { sent: [x(ROOM) + '\n'], value: '', note: '' }],
  ['a character more', ['', 0, 0], x(ROOM + 1), { sent: [], value: '', note: refusal(ROOM + 1) }],
  [
    'a million and a line end',
    ['ab', 2, 2],
    x(1 << 20) + '\n',
    { sent: [], value: 'ab', note: refusal(2 + (1 << 20)) },
  ],
  ['a line that fits where it replaces what is selected', ['abc', 0, 3], x(ROOM), { left: true, sent: [], note: '' }],
  [
    'a line that fits alone but not beside what is typed',
    ['ab', 1, 1],
    x(ROOM - 1),
    { sent: [], note: refusal(ROOM + 1) },
  ],
  [
    'lines that fit each but not together',
    ['', 0, 0],
    `${x(3000)}\n${x(3000)}\n`,
    { sent: [], value: '', note: refusal(6001) },
  ],
  [
    'lines that fit together',
    ['ab', 2, 2],
    '1 game.exe\ndata.bin 1\n3',
    { sent: ['ab1 game.exe\ndata.bin 1\n'], value: '3' },
  ],
];

for (const [name, [value, start, end], text, expected] of PASTES) {
  test(`a paste: ${name}`, async () => {
    const tool = await newConsole();
    tool.write(MENU);
    tool.wait(1 << 21, () => tool.wait(1 << 21));
    Object.assign(tool.elements.answer, { value, selectionStart: start, selectionEnd: end });
    const event = tool.fire('paste', { clipboardData: { getData: () => text } });
    assert.equal(!event.defaultPrevented, Boolean(expected.left), 'the paste is left to the browser');
    assert.deepEqual(
      [tool.read.join('')].filter(Boolean).map(brief),
      expected.sent.map(brief),
      'what is sent to the tool',
    );
    if ('value' in expected)
      assert.equal(brief(tool.elements.answer.value), expected.value, 'what the answer field holds');
    if ('note' in expected) assert.equal(tool.note(), expected.note, 'what the page says of it');
  });
}

test('Enter on more than the field takes sends nothing and says why, until the person types on', async () => {
  const tool = await newConsole();
  tool.write(MENU);
  tool.wait(1 << 21);
  tool.elements.answer.value = x(1 << 20);
  const event = tool.fire('keydown', { key: 'Enter' });
  assert.ok(event.defaultPrevented, 'Enter adds no line end to the field');
  assert.deepEqual(tool.drawn(), [['text', MENU]], 'nothing is echoed');
  assert.ok(tool.waits(), 'nothing is sent to the tool');
  assert.equal(brief(tool.elements.answer.value), brief(x(1 << 20)), 'the line stays in the field');
  assert.equal(tool.note(), refusal(1 << 20).replace('Not pasted', 'Not sent'), 'the page says why');
  tool.elements.answer.value = x(ROOM);
  tool.fire('input');
  assert.equal(tool.note(), '', 'the note goes once the person types on');
  tool.fire('keydown', { key: 'Enter' });
  assert.equal(brief(tool.read.join('')), brief(x(ROOM) + '\n'), 'a line as long as the field takes is sent');
});

test('a new session learns its menu afresh and starts with nothing of the last one', async () => {
  const tool = await newConsole();
  atMenu(tool);
  tool.console.sendLine('x');
  tool.console.end();
  assert.equal(tool.console.state(), 'ended');
  tool.console.begin();
  assert.deepEqual(tool.drawn(), [], 'the transcript starts empty');
  assert.equal(tool.console.said(), '', 'the tool has said nothing yet');
  tool.write('Another first prompt? ');
  tool.wait();
  assert.equal(tool.console.state(), 'menu', 'the line the tool first waits at is its menu');
});
