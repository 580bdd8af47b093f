// The guided copy on the page: a slot for the PC file and one for the Mac
// file, the two choices, Copy, and what became of the last copy. It draws
// the slots (web/slots.js), what Copy would find and why it would not work
// (web/copy-facts.js) and the copy's result (web/copy-result.js) from their
// state, and passes the person's actions in. It knows where the tool is
// only from the console, and the files only from the folder's account.

import { layout } from "map-layout";
import { copyLine, facts, shortOf, whyNot } from "./copy-facts.js";
import { CopyResult } from "./copy-result.js";
import { sizeText } from "./file-facts.js";
import { account } from "./folder.js";
import { asked } from "./message.js";
import * as saving from "./saving.js";
import { byId, newElement, scrollToShow, showIn, shown } from "./shown.js";
import { SLOT_NAMES, Slots } from "./slots.js";
import * as toolConsole from "./console.js";

const copyButton = byId("copy");
const copyWhy = byId("copy-why");
const copyFacts = byId("copy-facts");
const resultBox = byId("guided-result");
const boxes = new Map(
  SLOT_NAMES.map((name) => [
    name,
    {
      input: byId(`${name}-input`),
      box: byId(`${name}-slot`),
      shows: byId(`${name}-slot-file`),
      note: byId(`${name}-slot-note`),
      empty: byId(`${name}-slot-file`).textContent,
    },
  ]),
);
const slots = new Slots();
const result = new CopyResult(layout, account);
let drawn = ""; // what the result shows

function chosen(name) {
  const input = document.querySelector(`input[name="${name}"]:checked`);
  return input ? input.value : null;
}

// The slots' files and the choices made.
const choice = () => ({
  pc: slots.own("pc"),
  mac: slots.own("mac"),
  direction: chosen("direction"),
  variant: chosen("variant"),
});

const reason = () =>
  whyNot(account, {
    state: toolConsole.state(),
    underWay: result.underWay,
    read: slots.beingRead(account),
    ...choice(),
  });

function update() {
  const why = reason();
  showIn(copyWhy, why);
  showIn(copyFacts, slots.beingRead(account) === null ? facts(layout, account, choice()) : []);
  copyButton.setAttribute("aria-disabled", why.length === 0 ? "false" : "true");
}

// Each slot's file and its size as the tool left it, or the file being
// read into it.
function drawSlots() {
  for (const [name, slot] of boxes) {
    const what = slots.shows(account, name);
    let parts = [slot.empty];
    if (what !== null && what.reading !== undefined) {
      parts = shown([{ name: what.reading }, " is being read…"]);
    } else if (what !== null) {
      const size = newElement("span");
      size.className = "size";
      size.textContent = sizeText(what.size) + " bytes";
      parts = [...shown(account.labelled(what.own)), ", ", size];
    }
    const key = parts.map((part) => part.textContent || part).join("");
    if (slot.shows.textContent !== key) {
      slot.shows.replaceChildren(...parts);
    }
  }
}

// What became of the last copy, drawn anew where its words changed.
function drawResult() {
  const lines = result.lines(saving.outcome).map((item) => {
    if (item.save !== undefined) {
      return saving.button(item.save, resultBox);
    }
    const element = newElement(item.quote !== undefined ? "blockquote" : "p");
    if (item.quote !== undefined) {
      element.textContent = item.quote;
    } else {
      element.append(...shown(item.line));
    }
    return element;
  });
  const key = lines.map((element) => element.tagName + element.textContent).join("\0");
  if (key !== drawn) {
    drawn = key;
    resultBox.replaceChildren(...lines);
  }
}

function copy(event) {
  // The second click of a double click, or any click before the tool is
  // back at its menu, copies nothing more.
  if (event.detail > 1 || reason().length > 0) {
    update();
    return;
  }
  const now = choice();
  const short = shortOf(layout, account, now);
  // A browser may go on with the page's other work while it asks.
  if (
    short !== null &&
    (!window.confirm(`${asked(short)} Copy into it all the same?`) || reason().length > 0)
  ) {
    update();
    return;
  }
  result.begin(now);
  drawResult();
  update();
  toolConsole.sendLine(copyLine(account, now));
}

// Notes what the copy did, once the tool waits again; whether it did.
function finish(state) {
  if (!result.finish(state, toolConsole.said())) {
    return false;
  }
  drawResult();
  // Its words and a Save in view once the page is laid out with them,
  // unless the person went on at the console.
  requestAnimationFrame(() => {
    if (!toolConsole.answering()) {
      scrollToShow(resultBox);
      const save = resultBox.querySelector("button");
      if (save) {
        scrollToShow(save);
      }
    }
  });
  return true;
}

function drawNotes() {
  for (const [name, slot] of boxes) {
    showIn(slot.note, slots.note(name));
  }
}

// Draws the slots, the result and Copy's reason from the folder as it is.
export function draw() {
  drawSlots();
  drawResult();
  update();
}

copyButton.addEventListener("click", copy);
for (const input of document.querySelectorAll('input[type="radio"]')) {
  input.addEventListener("change", update);
}

// Where the tool is now; whether the page told of a copy's result.
export function toolState(state) {
  const finished = finish(state);
  draw();
  return finished;
}

// The files given to slot `name` ("pc" or "mac"), once the folder has
// them, with what stopped each ("" where nothing did).
export function given(name, entries, results) {
  const note = slots.given(account, name, entries, results);
  const element = boxes.get(name).note;
  element.replaceChildren(...shown(note));
  if (note.length > 0) {
    scrollToShow(element);
  }
  draw();
}

// Files coming into the folder, given to slot `name` or to none (null).
export function adding(name, entries) {
  slots.adding(name, entries);
  drawNotes();
  draw();
}

// A session starts: the slots' notes were about the last one.
export function newSession() {
  slots.newSession();
  drawNotes();
}

// Where a drop landed: the name of its slot, or null.
export function slotAt(target) {
  for (const [name, slot] of boxes) {
    if (slot.box.contains(target)) {
      return name;
    }
  }
  return null;
}

export const inputs = () => Array.from(boxes, ([name, slot]) => [name, slot.input]);
export const slotBoxes = () => Array.from(boxes.values(), (slot) => slot.box);
