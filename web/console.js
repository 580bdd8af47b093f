// The tool's console: its transcript, the answer field, what was typed and
// not yet read, and the one account of where the tool is. The tool's output
// and its reads come in here (web/tool-run.js); every other part of
// the page learns where the tool is from the listeners given to onState.
//
// The tool is "working" while it runs, "waiting" while it waits for an
// answer, "menu" while it waits at its menu with nothing typed ahead, and
// "ended" once it has exited. The page learns the menu's line from the tool
// (the line it first waits at) rather than holding a copy of it.
//
// What the tool prints while it runs is drawn as one text once it stops,
// at its next wait or its end, not as a node for each write: it writes
// three times for each wrong answer on a line typed ahead, and a node for
// each write left a long line's tab with millions of them. The answer
// field takes a line as a Linux terminal does, 4,095 characters before
// its end (its maxlength); a paste past that, or a longer line set in the
// field, is refused with a note rather than sent, since the tool would
// answer a million answers one by one.

import { byId, newElement, scrollToShow } from "./shown.js";

const transcript = byId("transcript");
const answer = byId("answer");
const answerPrompt = byId("answer-prompt");
const answerNote = byId("answer-note");
const box = byId("console");
// The most the answer field takes at once, typed or pasted: its maxlength.
const LINE_ROOM = answer.maxLength;

let decoder = null;
let recent = ""; // the end of what the tool printed: its last line, whole
let unshown = ""; // what it printed since the transcript was last drawn
let shownText = null; // the tool's text drawn last in the transcript
let sinceRead = ""; // what it printed since its last read
let said = ""; // the line it printed before its question, or before it ended
let menuLine = null; // the line it waits at when it starts
let typed = new Uint8Array(0); // sent by the user, not yet read by the tool
let lines = []; // lines sent together, not yet echoed or given to the tool
let waiting = null; // the tool's read, while it waits for input
let state = "ended";
let following = true; // the transcript is scrolled to its end
let scrolledTo = 0; // where the console last scrolled itself
let frameAsked = false; // atNextFrame's work is waiting for the frame
let focusAsked = false; // a session's start asked for the answer field's focus
let endAsked = false; // a line sent asked for the console's end in view
let viewAsked = false; // the tool's wait asked for the answer field in view
const listeners = [];

function setState(next) {
  state = next;
  for (const listener of listeners) {
    listener(state);
  }
  // Not while the tool works: it runs on to its next read or its end,
  // which scroll.
  if (following && next !== "working") {
    atNextFrame();
  }
}

// The console's end back in view, the focus a session's start asked
// for and the answer field in view, at the next frame, before it is
// painted: the page is laid out once then, with all that changed around
// the console. Done at once, a session's start would lay out the whole
// page before the tool's first prompt is in it, and each line of a paste
// the whole transcript again.
function atNextFrame() {
  if (frameAsked) {
    return;
  }
  frameAsked = true;
  requestAnimationFrame(() => {
    frameAsked = false;
    if (following || endAsked) {
      endAsked = false;
      toEnd();
    }
    if (focusAsked) {
      focusAsked = false;
      if (state !== "ended" && answerInWindow()) {
        answer.focus({ preventScroll: true });
        viewAsked = true;
      }
    }
    if (viewAsked) {
      viewAsked = false;
      keepInView();
    }
  });
}

function toEnd() {
  box.scrollTop = box.scrollHeight;
  scrolledTo = box.scrollTop;
  following = true;
}

// What the tool printed since it was last drawn, joined to the text
// drawn last where nothing came after it.
function drawOutput() {
  if (unshown === "") {
    return;
  }
  if (shownText !== null && transcript.lastChild === shownText) {
    shownText.appendData(unshown);
  } else {
    shownText = transcript.appendChild(document.createTextNode(unshown));
  }
  unshown = "";
}

function showEcho(text) {
  drawOutput();
  const span = newElement("span");
  span.className = "echo";
  span.textContent = text;
  transcript.appendChild(span);
}

// The last line the tool printed, a line end after it aside: the menu
// repeated after a wrong answer ends with one.
function lastLine() {
  const text = recent.endsWith("\n") ? recent.slice(0, -1) : recent;
  return text.slice(text.lastIndexOf("\n") + 1);
}

function lastLineOf(text) {
  const trimmed = text.trimEnd();
  return trimmed.slice(trimmed.lastIndexOf("\n") + 1).trim();
}

// The tool's read is given what was typed, as much as it has room for;
// the rest waits for its next read. (Views, not copies: a long line
// would be copied again at each read.)
function deliver() {
  if (waiting === null || typed.length === 0) {
    return;
  }
  const give = waiting.give;
  const bytes = typed.subarray(0, waiting.room);
  waiting = null;
  typed = typed.subarray(bytes.length);
  if (state !== "working") {
    setState("working");
  }
  give(bytes);
}

function consoleOutput(bytes) {
  const text = decoder.decode(bytes, { stream: true });
  recent += text;
  const lineStart = recent.lastIndexOf("\n", recent.length - 2);
  if (lineStart >= 0) {
    recent = recent.slice(lineStart + 1);
  }
  sinceRead += text;
  // Drawn once the tool stops (drawOutput), and not scrolled to the end
  // here: each would lay the page out again for every line. Its next read
  // or its end draws and scrolls (setState), as the transcript's growing
  // does before the next frame (keepEnd). Should the run stop otherwise,
  // what it printed is drawn as it does.
  if (unshown === "") {
    queueMicrotask(drawOutput);
  }
  unshown += text;
}

function consoleInput(room, give) {
  if (menuLine === null) {
    menuLine = lastLine();
  }
  waiting = { room, give };
  takeLine();
  if (typed.length > 0) {
    // Typed ahead: it reads on, and asks nothing of the person yet.
    sinceRead = "";
    deliver();
    return;
  }
  // The question is the last paragraph printed before the read; the line
  // the tool printed before it is its last word on what it was given.
  const paragraphs = sinceRead.split(/\n\s*\n/);
  answerPrompt.textContent = paragraphs.pop().trim();
  said = lastLineOf(paragraphs.join("\n\n"));
  sinceRead = "";
  drawOutput();
  viewAsked = true;
  setState(lastLine() === menuLine ? "menu" : "waiting");
  atNextFrame();
}

// Sends lines as a terminal does: each echoed, with its line end. The
// tool is given one line at a time, and the next as it reads on (see
// consoleInput), so that each is echoed where the tool comes to it, as
// if typed once the tool waited for it. Nothing else hears of the waits
// between: a paste of many lines lays out the page once, not for each.
function sendLines(texts) {
  if (state === "ended") {
    return;
  }
  note("");
  lines.push(...texts);
  endAsked = true;
  atNextFrame();
  if (waiting !== null) {
    takeLine();
    deliver();
  }
}

// The next line sent, echoed, for the tool to read once it has read all
// it was given before.
function takeLine() {
  if (typed.length > 0 || lines.length === 0) {
    return;
  }
  const text = lines.shift();
  showEcho(text + "\n");
  typed = new TextEncoder().encode(text + "\n");
}

// A word at the answer field on what it did not take, until the person
// types on or sends a line; on a line of its own below the prompt.
function note(text) {
  if (answerNote.textContent !== text) {
    answerNote.textContent = text && "\n" + text;
    atNextFrame();
  }
}

function refused(what, length) {
  const count = (n) => n.toLocaleString("en-US");
  note(
    `${what}: ${count(length)} characters, and the answer field takes at most ` +
      `${count(LINE_ROOM)} at a time.`,
  );
}

// The latest prompt and the answer field in the window, while the person
// is at the console.
function keepInView() {
  if (document.activeElement === answer) {
    scrollToShow(answer);
  }
}

// Whether the window shows the answer field as it is, without scrolling.
function answerInWindow() {
  const rect = answer.getBoundingClientRect();
  return rect.height > 0 && rect.top >= 0 && rect.bottom <= window.innerHeight;
}

// Whatever changes the console's box or what it holds (the save area
// growing beside it, the session's end, the window resized), its end stays
// in view unless the person scrolled back to read.
const keepEnd = new ResizeObserver(() => {
  if (following) {
    toEnd();
  }
});
keepEnd.observe(box);
keepEnd.observe(transcript);
// Only the person scrolls it back: the box shrinking after it scrolled
// itself to its end leaves it where it was, which is no scroll back.
window.addEventListener("resize", () => {
  if (following) {
    toEnd();
  }
});
box.addEventListener("scroll", () => {
  following =
    box.scrollTop >= scrolledTo - 1 || box.scrollTop + box.clientHeight >= box.scrollHeight - 2;
});

answer.addEventListener("keydown", (event) => {
  // Enter while an input method composes a word ends the word, not the line.
  if (event.key !== "Enter" || event.isComposing || event.keyCode === 229) {
    return;
  }
  event.preventDefault();
  const text = answer.value;
  // Typing stops at the maxlength; only a script sets more.
  if (text.length > LINE_ROOM) {
    refused("Not sent", text.length);
    return;
  }
  answer.value = "";
  sendLines([text]);
});
answer.addEventListener("input", () => note(""));
// Pasted lines are sent as if typed one by one; the last, unfinished one
// stays for editing. A paste that would make more than the field takes,
// its lines and what the field holds together, is refused whole: cut at
// the maxlength, as the browser would cut it, the line would be sent
// other than it was pasted.
answer.addEventListener("paste", (event) => {
  const text = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
  if (state === "ended") {
    return;
  }
  const before = answer.value.slice(0, answer.selectionStart);
  const after = answer.value.slice(answer.selectionEnd);
  // A last line end is the Enter: a line as long as the field takes
  // may be pasted with it.
  const length = before.length + text.replace(/(\r\n|\r|\n)$/, "").length + after.length;
  if (length > LINE_ROOM) {
    event.preventDefault();
    refused("Not pasted", length);
    return;
  }
  if (!/[\r\n]/.test(text)) {
    return;
  }
  event.preventDefault();
  const pasted = (before + text).split(/\r\n|\r|\n/);
  answer.value = pasted.pop() + after;
  sendLines(pasted);
});
box.addEventListener("click", () => {
  if (state !== "ended" && window.getSelection().isCollapsed) {
    answer.focus();
  }
});

// The standard output and input a run of the tool is given.
export const streams = { output: consoleOutput, input: consoleInput };

// A session starts: a fresh transcript, nothing typed.
export function begin() {
  decoder = new TextDecoder();
  recent = "";
  unshown = "";
  shownText = null;
  sinceRead = "";
  said = "";
  menuLine = null;
  typed = new Uint8Array(0);
  lines = [];
  waiting = null;
  transcript.replaceChildren();
  note("");
  answer.hidden = false;
  answer.value = "";
  following = true;
  setState("working");
}

// The tool has ended.
export function end() {
  drawOutput();
  said = lastLineOf(sinceRead);
  waiting = null;
  note("");
  answer.hidden = true;
  setState("ended");
  toEnd();
}

export const sendLine = (text) => sendLines([text]);

const stateNow = () => state;
// The line the tool printed before its latest question, or last before it
// ended: its own word on how the answers it was given went.
const saidNow = () => said;
export { stateNow as state, saidNow as said };

// Whether the person is at the console's answer field.
export const answering = () => document.activeElement === answer;

export function onState(listener) {
  listeners.push(listener);
}

// Gives the answer field the focus; `unlessHidden`: at the next frame, with
// the console scrolled to its end, and only where the window shows the
// answer field then, so that nothing scrolls.
export function focusAnswer(unlessHidden = false) {
  if (state === "ended") {
    return;
  }
  if (unlessHidden) {
    focusAsked = true;
    atNextFrame();
    return;
  }
  answer.focus();
  keepInView();
}
