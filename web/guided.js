// The guided copy on the page: a slot for the PC file and one for the Mac
// file, the two choices, Copy, and what became of the last copy. It draws
// the slots (web/slots.js), what Copy would find and why it would not work
// (web/copy-facts.js) and the copy's result (web/copy-result.js) from their
// state, and passes the person's actions in. It knows where the tool is
// only from the console, and the files only from the folder's account.

import { layout } from "map-layout";
import { copyLine, destinationSlot, facts, kindsFacts, shortOf, whyNot } from "./copy-facts.js";
import { CopyResult } from "./copy-result.js";
import { sizeText } from "./file-facts.js";
import { isWindowsProgram, oddness, oddWords, placeByKind, slotFiles } from "./file-checks.js";
import { account } from "./folder.js";
import { asked, textOf } from "./message.js";
import * as saving from "./saving.js";
import { byId, newElement, scrollToShow, showIn, shown } from "./shown.js";
import { SLOT_NAMES, Slots } from "./slots.js";
import * as toolConsole from "./console.js";

const copyButton = byId("copy");
const copyWhy = byId("copy-why");
const copyFacts = byId("copy-facts");
const checksRow = byId("slot-checks-row");
const checks = byId("slot-checks");
const swapButton = byId("swap");
const kindsList = byId("kinds-facts");
let kindsDrawn = ""; // what the kinds' list shows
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

// The file a copy of the choice `now` goes into, as the page names it.
const destinationOf = (now) =>
  account.labelled(destinationSlot(now.direction) === "pc" ? now.pc : now.mac);

// Each kind of map data with the records that differ, the chosen one marked.
function drawKinds(kinds) {
  const key = kinds.map((kind) => textOf(kind.line)).join("\0");
  if (key === kindsDrawn) {
    return;
  }
  kindsDrawn = key;
  kindsList.replaceChildren(
    ...kinds.map((kind) => {
      const item = newElement("li");
      item.className = kind.chosen ? "chosen" : "";
      item.append(...shown(kind.line));
      return item;
    }),
  );
}

function update() {
  const why = reason();
  showIn(copyWhy, why);
  const read = slots.beingRead(account) !== null;
  showIn(copyFacts, read ? [] : facts(layout, account, choice()));
  const files = read ? { pc: null, mac: null } : slotFiles(account, choice());
  const odd = oddWords(files);
  showIn(checks, odd);
  checksRow.hidden = odd.length === 0;
  swapButton.hidden = !oddness(files).swapped;
  drawKinds(read ? [] : kindsFacts(layout, account, choice()));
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
  const odd = oddWords(slotFiles(account, now));
  // One question for all that is odd. A browser may go on with the page's
  // other work while it asks.
  const question =
    odd.length > 0
      ? [...odd, ...(short !== null ? [" ", ...short] : []), " Copy into ", ...destinationOf(now)]
      : short !== null
        ? [...short, " Copy into it"]
        : null;
  if (
    question !== null &&
    (!window.confirm(`${asked(question)} all the same?`) || reason().length > 0)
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
// The two files' slots, not their bytes.
swapButton.addEventListener("click", () => {
  slots.swap();
  drawNotes();
  draw();
  copyButton.focus();
});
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

// Files given to no slot, once the folder has them, with what stopped each:
// with both slots empty, a Windows program and another file go into the
// slots they look like.
export function givenToNone(entries, results) {
  const added = entries
    .filter((entry, i) => results[i] === "")
    .map((entry) => entry.file.name)
    .filter((own) => account.has(own));
  const files = added.map((own) => ({ own, windows: isWindowsProgram(account.bytes(own)) }));
  const empty = { pc: slots.own("pc"), mac: slots.own("mac") };
  if (added.length === entries.length && slots.place(placeByKind(files, empty))) {
    drawNotes();
  }
  draw();
}

// Files coming into the folder, given to slot `name` or to none (null).
export function adding(name, entries) {
  slots.adding(name, entries, account);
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
