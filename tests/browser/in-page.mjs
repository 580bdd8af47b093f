// What the browser cases run in the page: each export is a function that
// `browser.run(NAME, ...args)` hands to the page as its text, with its
// arguments as JSON; its result, a promise's too, comes back. Only the text
// crosses: a function here uses its arguments, the page's globals and the
// other functions here, which run.mjs defines in front of it under the same
// names, and nothing else.

import { fixtureBytes, fixtureOf } from './fixtures.mjs';

export { fixtureBytes, fixtureOf };

/// Waits `ms` milliseconds, in the page and in Node.js alike.
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/// Whether `rect` (the element's own box unless given) has a height and
/// lies inside the window and inside every box around `element` that
/// scrolls or clips, give or take a pixel.
export const inView = (element, rect = element.getBoundingClientRect()) => {
  const inside = (box) =>
    rect.height > 0 &&
    rect.top >= box.top - 1 &&
    rect.bottom <= box.bottom + 1 &&
    rect.left >= box.left - 1 &&
    rect.right <= box.right + 1;
  if (!inside({ top: 0, left: 0, bottom: innerHeight, right: innerWidth })) return false;
  for (let e = element.parentElement; e; e = e.parentElement) {
    if (
      e !== document.documentElement &&
      e !== document.body &&
      /auto|scroll|hidden/.test(getComputedStyle(e).overflowY) &&
      !inside(e.getBoundingClientRect())
    ) {
      return false;
    }
  }
  return true;
};

// What the page shows ---------------------------------------------------------

/// Everything the cases read of the page at once.
export const PAGE_STATE = () => {
  const byId = (id) => document.getElementById(id);
  // The notes beside the slots and the answer field's description may be
  // missing: they read as empty.
  const textOf = (id) => (byId(id) || { textContent: '' }).textContent;
  const transcript = byId('transcript');
  let output = '';
  for (const node of transcript.childNodes) {
    if (node.nodeType === Node.TEXT_NODE) output += node.data;
  }
  const focused = document.activeElement;
  return {
    output,
    transcript: transcript.textContent,
    focused: focused ? focused.id || focused.outerHTML.slice(0, 80) : '',
    ended: !byId('session-end').hidden,
    offered: Array.from(document.querySelectorAll('#changes button'), (b) => b.dataset.name),
    described: textOf(byId('answer').getAttribute('aria-describedby')),
    guided: byId('guided-result').textContent,
    guidedOffered: Array.from(document.querySelectorAll('#guided-result button'), (b) => b.dataset.name),
    copyWhy: byId('copy-why').textContent,
    copyFacts: textOf('copy-facts'),
    slotChecks: byId('slot-checks-row') && !byId('slot-checks-row').hidden ? textOf('slot-checks') : '',
    swapShown: Boolean(byId('swap')) && !byId('swap').hidden,
    kinds: Array.from(document.querySelectorAll('#kinds-facts li'), (li) => [li.textContent, li.className]),
    copyDisabled: byId('copy').getAttribute('aria-disabled') === 'true',
    problems: Array.from(document.querySelectorAll('#file-problems p'), (p) => p.textContent),
    slots: ['pc-slot-file', 'mac-slot-file'].map((id) => byId(id).textContent),
    slotNotes: ['pc-slot-note', 'mac-slot-note'].map(textOf),
    saveNote: byId('save-note').textContent,
    noScripts: !byId('no-scripts').hidden,
    changes: byId('changes').textContent.trim(),
    folder: Array.from(document.querySelectorAll('#folder-files tr'), (row) =>
      Array.from(row.cells, (cell) => cell.textContent),
    ),
    resources: performance.getEntriesByType('resource').map((entry) => entry.name),
  };
};

/// Where the page stands on opening: scrolled or not, the answer field in
/// view, and the title, the guided copy's heading and its first slot in
/// view.
export const OPENING = () => ({
  scrollY: Math.round(scrollY),
  answerInWindow: inView(document.getElementById('answer')),
  nothingFocused: document.activeElement === null || document.activeElement === document.body,
  top: ['h1', '#guided-heading', '#pc-slot'].every((selector) => inView(document.querySelector(selector))),
});

/// Whether the latest prompt, the answer field and the first Save button
/// are in view (the Save button null where there is none).
export const IN_VIEW = () => {
  const texts = Array.from(document.getElementById('transcript').childNodes).filter(
    (n) => n.nodeType === Node.TEXT_NODE && n.data.trim() !== '',
  );
  const last = texts[texts.length - 1];
  const range = document.createRange();
  range.setStart(last, Math.min(last.data.trimEnd().lastIndexOf('\n') + 1, last.data.length - 1));
  range.setEnd(last, last.data.length);
  const save = document.querySelector('#changes button');
  return {
    prompt: inView(last.parentElement, range.getBoundingClientRect()),
    answer: inView(document.getElementById('answer')),
    save: save ? inView(save) : null,
  };
};

/// Whether the element `selector` names is in view.
export const SEEN = (selector) => inView(document.querySelector(selector));

/// The contrast ratio of each kind of text on its background, as WCAG
/// computes it; whether the page scrolls sideways; and the numbers shown
/// on more than one line.
export const LOOKS = () => {
  const rgb = (text) =>
    text
      .match(/[\d.]+/g)
      .slice(0, 3)
      .map(Number);
  const luminance = (color) => {
    const [r, g, b] = rgb(color).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const background = (element) => {
    for (let e = element; e; e = e.parentElement) {
      const color = getComputedStyle(e).backgroundColor;
      if (!/rgba\(.*, 0\)|transparent/.test(color)) return color;
    }
    return 'rgb(255, 255, 255)';
  };
  const ratio = (element) => {
    const [a, b] = [luminance(getComputedStyle(element).color), luminance(background(element))];
    return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  };
  const echo = document.querySelector('#transcript .echo');
  const byId = (id) => document.getElementById(id);
  // A number shown on more than one line has rectangles at more than one
  // height.
  const broken = Array.from(document.querySelectorAll('.size, td'), (element) => {
    const range = document.createRange();
    range.selectNodeContents(element);
    const tops = new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top)));
    return /^[\d,]+( bytes)?$/.test(element.textContent.trim()) && tops.size > 1 ? element.textContent : null;
  }).filter((text) => text !== null);
  return {
    contrast: {
      text: ratio(document.querySelector('main p')),
      console: ratio(byId('transcript')),
      answer: ratio(byId('answer')),
      echo: echo ? ratio(echo) : 0,
      button: ratio(byId('add-files')),
      'disabled button': ratio(byId('copy')),
      legend: ratio(document.querySelector('legend')),
      'slot label': ratio(document.querySelector('.slot label')),
      'slot button': ratio(document.querySelector('.slot-button')),
      'slot text': ratio(byId('pc-slot-file')),
      'reason for Copy': ratio(byId('copy-why')),
      'message about a file': ratio(byId('file-problems')),
      'folder listing': ratio(document.querySelector('td') || byId('folder-empty')),
      link: ratio(document.querySelector('footer a')),
    },
    sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
    broken,
  };
};

/// The page's background colour.
export const PAGE_BACKGROUND = () => getComputedStyle(document.documentElement).backgroundColor;

/// What has the focus: its id, a radio button's group and label, or its tag.
export const FOCUS = () => {
  const e = document.activeElement;
  const label = e.labels && e.labels.length ? e.labels[0].textContent.trim() : '';
  return e.id || (e.type === 'radio' ? e.name + ':' + label : e.tagName);
};

/// Resolves once the next frame is painted: what the person sees then, the
/// focus as the page gave it before painting among it. A message sent from
/// a frame's callback arrives once that frame is painted.
export const PAINTED = () =>
  new Promise((resolve) => {
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(true);
      channel.port2.postMessage(null);
    });
  });

/// Puts the focus on the element with the id.
export const FOCUS_ON = (id) => document.getElementById(id).focus();

/// The names of the two slots' file inputs, then the legends of the
/// choices.
export const SLOT_NAMES = () =>
  ['pc-input', 'mac-input']
    .map((id) =>
      document
        .getElementById(id)
        .getAttribute('aria-labelledby')
        .split(' ')
        .map((label) => document.getElementById(label).textContent)
        .join(' '),
    )
    .concat(Array.from(document.querySelectorAll('legend'), (l) => l.textContent));

/// Each file picker's name and description, as its references make them.
export const PICKERS = () =>
  ['pc-input', 'mac-input'].map((id) => {
    const input = document.getElementById(id);
    const text = (attribute) =>
      input
        .getAttribute(attribute)
        .split(' ')
        .map((ref) => document.getElementById(ref).textContent)
        .join(' ')
        .trim();
    return [text('aria-labelledby'), text('aria-describedby')];
  });

/// The license link's target and rel.
export const LICENSE_LINK = () => {
  const a = document.querySelector('footer a');
  return [a.target, a.rel];
};

/// The live regions other than the console's log that name `name`, by id.
export const TELLING = (name) =>
  Array.from(document.querySelectorAll('[role="status"], [role="alert"], [role="log"], [aria-live]'))
    .filter((e) => e.id !== 'transcript' && !e.closest('[hidden]') && e.textContent.includes(name))
    .map((e) => e.id);

/// What on the page still urges a save.
export const URGING = () =>
  Array.from(document.querySelectorAll('#setup p, #save-section p'))
    .filter((p) => !p.closest('[hidden]') && /Save (it|each)|Save button/.test(p.textContent))
    .map((p) => p.textContent);

/// Whether leaving the page now would ask first.
export const ASKS_BEFORE_LEAVING = () => {
  const event = new Event('beforeunload', { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
};

/// The page's message for scripts that did not start, and whether the
/// console and the guided copy are shown.
export const ALONE = () => {
  const message = document.getElementById('no-scripts');
  return {
    message: message.hidden ? '' : message.textContent,
    tool: !document.getElementById('tool').hidden,
    button: !document.getElementById('guided').hidden,
  };
};

/// The text the page shows.
export const SHOWN_TEXT = () => document.body.innerText;

/// The role of the messages about files.
export const PROBLEMS_ROLE = () => document.getElementById('file-problems').getAttribute('role');

/// The size limit as the folder's section gives it.
export const LIMIT_SHOWN = () =>
  document.getElementById('folder-section').textContent.match(/file may have at most ([^:.]*)/)[1];

/// How far the console is scrolled.
export const CONSOLE_SCROLL = () => document.getElementById('console').scrollTop;

/// Focuses the console: whether it takes the focus and whether it scrolls.
export const FOCUS_CONSOLE = () => {
  const box = document.getElementById('console');
  box.focus();
  return { focused: document.activeElement === box, scrolls: box.scrollHeight > box.clientHeight };
};

// What the cases do to the page -------------------------------------------------

/// Drops `files` (name, size, seed) on the element `selector` names, the
/// page's body unless given; their bytes are made here.
export const DROP = async (files, selector) => {
  const transfer = new DataTransfer();
  for (const file of files) {
    transfer.items.add(new File([fixtureOf(file)], file.name));
  }
  document
    .querySelector(selector || 'body')
    .dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
};

/// Drops on the element `selector` names a folder named `folder` and the
/// file `file` together, as Chromium gives a real drag of both: each an
/// item whose entry says whether it is a folder, the folder's file one that
/// cannot be read.
export const DROP_WITH_FOLDER = (folder, file, selector) => {
  const unreadable = {
    name: folder,
    size: 0,
    arrayBuffer: () => Promise.reject(new DOMException('', 'NotFoundError')),
  };
  const real = new File([fixtureOf(file)], file.name);
  const item = (got, isDirectory) => ({
    kind: 'file',
    getAsFile: () => got,
    webkitGetAsEntry: () => ({ isDirectory }),
  });
  const event = new Event('drop', { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'dataTransfer', {
    value: { items: [item(unreadable, true), item(real, false)], files: [unreadable, real] },
  });
  document.querySelector(selector).dispatchEvent(event);
};

/// Drops on the element `selector` names a file of `size` bytes named
/// `name` that is never read: a drop's files as the page sees them, without
/// the bytes of a file too big to make.
export const DROP_UNREAD = (name, size, selector) => {
  const file = { name, size, arrayBuffer: () => Promise.reject(new Error(`${name} was read`)) };
  const event = new Event('drop', { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'dataTransfer', { value: { items: [], files: [file] } });
  document.querySelector(selector).dispatchEvent(event);
};

/// Numbers written as a German browser writes them where no language is
/// asked for: 700.000.
export const GERMAN_NUMBERS = () => {
  const toLocaleString = Number.prototype.toLocaleString;
  Number.prototype.toLocaleString = function (locales, given) {
    return toLocaleString.call(this, locales === undefined ? 'de-DE' : locales, given);
  };
};

/// Puts `text` in the answer field with the caret at its end, as typed.
export const TYPED_IN_ANSWER = (text) => {
  const answer = document.getElementById('answer');
  answer.focus();
  answer.value = text;
  answer.setSelectionRange(text.length, text.length);
};

/// Holds every read of a blob until RELEASE_READS: a file still being read.
export const HOLD_READS = () => {
  const arrayBuffer = Blob.prototype.arrayBuffer;
  const held = [];
  window.releaseReads = () => {
    Blob.prototype.arrayBuffer = arrayBuffer;
    for (const release of held) release();
  };
  Blob.prototype.arrayBuffer = function () {
    return new Promise((resolve) => held.push(() => resolve(arrayBuffer.call(this))));
  };
};

/// Lets the reads HOLD_READS held go on.
export const RELEASE_READS = () => window.releaseReads();

/// Sends a drag event of `type` to the element `selector` names, as a drag
/// from outside the window does; whether the drag sign shows then.
export const DRAG = (type, selector) => {
  document.querySelector(selector).dispatchEvent(
    new DragEvent(type, {
      dataTransfer: new DataTransfer(),
      bubbles: true,
      cancelable: true,
      clientX: 0,
      clientY: 0,
    }),
  );
  return getComputedStyle(document.getElementById('drop-sign')).display !== 'none';
};

/// Pastes `text` into what has the focus; returns what its value is then.
export const PASTE = (text) => {
  const transfer = new DataTransfer();
  transfer.setData('text/plain', text);
  document.activeElement.dispatchEvent(
    new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }),
  );
  return document.activeElement.value;
};

/// Whether a paste event made by a script carries its text (Firefox gives
/// it an empty clipboard).
export const SYNTHETIC_PASTE_CARRIES_TEXT = () => {
  const transfer = new DataTransfer();
  transfer.setData('text/plain', 'x');
  return new ClipboardEvent('paste', { clipboardData: transfer }).clipboardData.getData('text/plain') === 'x';
};

/// Sets `text` in the answer field and presses Enter there as an input
/// method does while it composes; returns the field's value then.
export const ENTER_WHILE_COMPOSING = (text) => {
  const answer = document.getElementById('answer');
  answer.value = text;
  answer.dispatchEvent(
    new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true }),
  );
  return answer.value;
};

/// Keeps each download the page starts, instead of starting it.
export const CATCH_SAVES = () => {
  window.saved = [];
  const makeUrl = URL.createObjectURL;
  let lastBlob = null;
  URL.createObjectURL = (blob) => {
    lastBlob = blob;
    return makeUrl.call(URL, blob);
  };
  HTMLAnchorElement.prototype.click = function () {
    window.saved.push({ name: this.download, href: this.href, blob: lastBlob });
  };
};

/// The first download kept, its bytes in base64, or null. The page reads a
/// file back before it starts its download: that may take a moment.
export const TAKE_SAVED = async () => {
  for (let i = 0; i < 200 && window.saved.length === 0; i++) {
    await sleep(50);
  }
  const saved = window.saved.shift();
  if (!saved) return null;
  const bytes = new Uint8Array(await saved.blob.arrayBuffer());
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return { name: saved.name, href: saved.href.slice(0, 5), base64: btoa(binary) };
};

/// How many downloads are kept and not taken.
export const SAVES_KEPT = () => window.saved.length;

/// Notes which files the page reads, by name, in `window.read`.
export const WATCH_READS = () => {
  window.read = [];
  const arrayBuffer = Blob.prototype.arrayBuffer;
  Blob.prototype.arrayBuffer = function () {
    window.read.push(this.name);
    return arrayBuffer.call(this);
  };
};

/// The files the page has read since WATCH_READS.
export const READ = () => window.read;

/// Makes the next read of a blob fail, as a browser's does for a blob too
/// big for it.
export const BREAK_NEXT_READ = () => {
  const arrayBuffer = Blob.prototype.arrayBuffer;
  Blob.prototype.arrayBuffer = function () {
    Blob.prototype.arrayBuffer = arrayBuffer;
    return Promise.reject(new DOMException('the blob could not be read', 'NotReadableError'));
  };
};

/// Answers the page's questions with `yes`, noting each in `window.asked`.
export const ANSWER_QUESTIONS = (yes) => {
  window.asked = window.asked || [];
  window.confirm = (question) => {
    window.asked.push(question);
    return yes;
  };
};

/// The questions the page has asked since ANSWER_QUESTIONS.
export const ASKED = () => window.asked;

/// Counts in `window.changesRebuilt` each time the changes area is rebuilt:
/// a screen reader hears it again each time.
export const COUNT_CHANGES_REBUILT = () => {
  window.changesRebuilt = 0;
  new MutationObserver(() => window.changesRebuilt++).observe(document.getElementById('changes'), {
    childList: true,
    subtree: true,
    characterData: true,
  });
};

/// How often the changes area was rebuilt since COUNT_CHANGES_REBUILT.
export const CHANGES_REBUILT = () => window.changesRebuilt;

// The page's words -------------------------------------------------------------

/// Each part that shows a file's name and reaches past the window's right
/// edge, and whether the page scrolls sideways.
export const WIDE = () => {
  const parts =
    '.slot, .slot-file, #guided-result, #guided-result p, button, #changes, #changes li, #folder, #folder td, #save-note';
  const cut = Array.from(document.querySelectorAll(parts))
    .filter(
      (e) =>
        !e.closest('[hidden]') &&
        e.getBoundingClientRect().height > 0 &&
        e.getBoundingClientRect().right > document.documentElement.clientWidth + 1,
    )
    .map((e) => (e.id || e.tagName) + ' to ' + Math.round(e.getBoundingClientRect().right));
  return {
    sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
    width: document.documentElement.scrollWidth,
    cut,
  };
};

/// The words of every Save button, beside Copy and in the list.
export const SAVE_WORDS = () => ({
  guided: Array.from(document.querySelectorAll('#guided-result button'), (b) => b.textContent),
  list: Array.from(document.querySelectorAll('#changes button'), (b) => b.textContent),
});

/// Sends a drag event of `type` to `selector` as an engine does, from or to
/// `related` (none: outside the window) at (`x`, `y`); then whether the drop
/// sign shows and which elements are marked.
export const DRAG_STEP = (type, selector, related, x, y) => {
  document.querySelector(selector).dispatchEvent(
    new DragEvent(type, {
      dataTransfer: new DataTransfer(),
      bubbles: true,
      cancelable: true,
      clientX: x,
      clientY: y,
      relatedTarget: related ? document.querySelector(related) : null,
    }),
  );
  return {
    sign: getComputedStyle(document.getElementById('drop-sign')).display !== 'none',
    marked: Array.from(document.querySelectorAll('.over'), (e) => e.id),
  };
};

/// Presses the button `selector` names as Safari's mouse does, which gives
/// a button no focus, with the button at the window's bottom edge.
export const PRESS_WITHOUT_FOCUS = (selector) => {
  const button = document.querySelector(selector);
  button.scrollIntoView({ block: 'end' });
  button.click();
};

/// Scrolls `selector` into view, as a person going there does.
export const SCROLL_TO = (selector) => document.querySelector(selector).scrollIntoView();

/// Where the window stands and which of the headings and the PC file's
/// Choose… are out of view.
export const HEADINGS_OUT_OF_VIEW = () => ({
  scrollY: Math.round(scrollY),
  headings: ['h1', '#guided-heading', '#pc-choose'].filter((selector) => {
    const rect = document.querySelector(selector).getBoundingClientRect();
    return !(rect.height > 0 && rect.top >= 0 && rect.bottom <= innerHeight);
  }),
});

/// axe-core's verdict on the page as it is (axe-core loaded first): every
/// violation, and each rule of serious or critical impact it could not
/// decide.
export const AXE_VERDICT = async () => {
  const results = await window.axe.run(document, { resultTypes: ['violations', 'incomplete'], preload: false });
  const tell = (rule) =>
    rule.id +
    ' (' +
    rule.impact +
    '): ' +
    rule.nodes
      .slice(0, 3)
      .map((node) => node.target.join(' ') + ' ' + ((node.any[0] && node.any[0].message) || node.failureSummary || ''))
      .join('; ');
  return {
    violations: results.violations.map(tell),
    undecided: results.incomplete.filter((rule) => rule.impact === 'serious' || rule.impact === 'critical').map(tell),
  };
};

/// Notes in `window.clicks` the count (`detail`) of each click on
/// `selector`: a double click's second click counts 2.
export const WATCH_CLICKS = (selector) => {
  window.clicks = [];
  document.querySelector(selector).addEventListener('click', (event) => window.clicks.push(event.detail), true);
};

/// The counts of the clicks since WATCH_CLICKS.
export const CLICKS = () => window.clicks;
