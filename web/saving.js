// Saving what the tool changed: the one act of saving a file, its Save
// buttons (in the list of changed files and wherever else a file is
// offered), the note that tells what became of a save, and the question
// before the page is left with a change unsaved. A file counts as saved only
// once its download has started. Every word here is drawn anew from the
// folder as it is whenever a file or the tool changes.

// Its words are messages (web/message.js): the page's words as text, each
// file name as `{ name }`, shown isolated.

import { savedNames } from "./file-facts.js";
import { account } from "./folder.js";
import { textOf } from "./message.js";
import { byId, newElement, scrollToShow, shown } from "./shown.js";
const section = byId("save-section");
const changes = byId("changes");
const saveNote = byId("save-note");
let listed = ""; // what the list shows
let told = new Set(); // the unsaved changes already told of
let announced = []; // the changes the note tells of, where no other part did
const outcomes = new Map(); // each file's last save: its message, of which bytes
const underWay = new Set(); // the files being saved now
const listeners = [];

// What a browser makes of the name `own` as it saves it, where it does
// not keep it: where to look for the saved file.
function renamed(own) {
  const { elsewhere, windows } = savedNames(own);
  const words = [];
  if (elsewhere.length > 0) {
    words.push(
      " Browsers change a name like ",
      { name: own },
      ": your browser may have saved it as ",
    );
    elsewhere.forEach((name, i) => words.push(...(i > 0 ? [" or as "] : []), { name }));
    words.push(".");
  }
  if (windows !== null) {
    words.push(
      " Windows keeps the name ",
      { name: own },
      " for a device: a browser on Windows saves it under another, such as ",
      { name: windows },
      ".",
    );
  }
  return words;
}

// Hands the file to the browser's downloads; gives what to tell, and
// whether the download started. A blob the browser cannot read back would
// start a download the browser cancels at once, so it is read first.
async function download(own) {
  let href = null;
  const bytes = account.bytes(own);
  try {
    const blob = new Blob([bytes], { type: "application/octet-stream" });
    await blob.slice(Math.max(0, blob.size - 1)).arrayBuffer();
    href = URL.createObjectURL(blob);
    const link = newElement("a");
    link.href = href;
    link.download = own;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(href), 60000);
  } catch (error) {
    if (href !== null) {
      URL.revokeObjectURL(href);
    }
    return [
      ...account.labelled(own),
      ` could not be saved: the browser refused (${error.name}). ` +
        "Nothing was lost: it is still here, try again.",
    ];
  }
  account.markSaved(own, bytes);
  return [
    ...account.labelled(own),
    " was handed to your browser's downloads. Put it in place of the game's own ",
    { name: own },
    ", and keep the old one until the game runs right with it.",
    ...renamed(own),
  ];
}

// The message of the last save of `own`, while the file is as it was
// then, or none.
function outcome(own) {
  const last = outcomes.get(own);
  return account.has(own) && last && last.version === account.version(own) ? last.text : [];
}

const unsavedNow = () => account.changed().filter((own) => !account.isSaved(own));

// Saves `own`, once however often its buttons are pressed while it saves;
// the part it was pressed in keeps the focus once its button is gone.
async function save(own, pressed, part) {
  if (underWay.has(own)) {
    return;
  }
  underWay.add(own);
  const version = account.version(own);
  const text = await download(own);
  underWay.delete(own);
  outcomes.set(own, { version, text });
  for (const listener of listeners) {
    listener();
  }
  if (
    !pressed.isConnected &&
    (document.activeElement === null || document.activeElement === document.body)
  ) {
    part.focus({ preventScroll: true });
  }
}

// A Save button for `own`, the same wherever it stands in `part`.
function button(own, part) {
  const element = newElement("button");
  element.type = "button";
  element.dataset.name = own;
  element.append("Save ", ...shown(account.labelled(own)));
  element.addEventListener("click", () => save(own, element, part));
  return element;
}

// The list of changed files, each unsaved one with its Save button; built
// anew only when what it shows changes, as a screen reader hears it again.
function drawList() {
  const changed = account.changed();
  const unsaved = unsavedNow();
  const key = changed
    .map((own) => account.label(own) + (account.isSaved(own) ? "\0saved" : ""))
    .join("\0\0");
  if (key === listed) {
    return;
  }
  listed = key;
  const note = newElement("p");
  const names = (list) =>
    list.flatMap((own, i) => [...(i > 0 ? [", "] : []), ...account.labelled(own)]);
  if (changed.length === 0) {
    note.textContent = "No file has changed yet.";
  } else if (unsaved.length === 0) {
    note.append(
      ...shown([
        ...names(changed),
        changed.length === 1 ? " has changed and was saved." : " have changed and were saved.",
      ]),
    );
  } else {
    note.append(
      ...shown([
        ...names(unsaved),
        unsaved.length === 1
          ? " has changed. Save it under its own name to keep the change:"
          : " have changed. Save each under its own name to keep the changes:",
      ]),
    );
  }
  if (unsaved.length === 0) {
    changes.replaceChildren(note);
    return;
  }
  const list = newElement("ul");
  for (const own of unsaved) {
    const item = newElement("li");
    item.appendChild(button(own, changes));
    list.appendChild(item);
  }
  changes.replaceChildren(note, list);
}

// The one live note: the changes no other part told of, still unsaved,
// and what became of each save, while the file is as it was saved.
function drawNote() {
  const unsaved = unsavedNow();
  const fresh = announced.filter((own) => unsaved.includes(own));
  const words = [];
  if (fresh.length > 0) {
    words.push([
      ...fresh.flatMap((own, i) => [...(i > 0 ? [", "] : []), ...account.labelled(own)]),
      (fresh.length === 1 ? " has changed" : " have changed") +
        ": keep the change with its Save button.",
    ]);
  }
  for (const own of outcomes.keys()) {
    if (outcome(own).length > 0) {
      words.push(outcome(own));
    }
  }
  const parts = words.flatMap((message, i) => (i === 0 ? message : [" ", ...message]));
  if (saveNote.textContent !== textOf(parts)) {
    saveNote.replaceChildren(...shown(parts));
  }
}

window.addEventListener("beforeunload", (event) => {
  if (account.anyUnsaved()) {
    event.preventDefault();
    event.returnValue = "";
  }
});

// Draws the list and the note from the folder as it is. `announce`: the
// note tells of changes new since the last look, where no other part has
// told of them.
export function show(announce) {
  const unsaved = unsavedNow();
  const fresh = unsaved.filter((own) => !told.has(own));
  told = new Set(unsaved);
  if (fresh.length > 0) {
    announced = announce ? fresh : [];
  }
  drawList();
  drawNote();
}

// Listeners told after each save, to draw their words again.
export function onSaved(listener) {
  listeners.push(listener);
}

export { button, outcome };

// The save area in the window, below the console.
export function bringIntoView() {
  scrollToShow(section);
}
