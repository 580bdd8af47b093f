// Saving what the tool changed: the one act of saving a file, its Save
// buttons (in the list of changed files and wherever else a file is
// offered), the note that tells what became of a save, and the question
// before the page is left with a change unsaved. A file counts as saved only
// once its download has started. Every word here is drawn anew from the
// folder as it is whenever a file or the tool changes.

// Its words are the save area's (web/save-area.js), drawn here.

import { downloadName } from "./download-name.js";
import { account } from "./folder.js";
import { refusedWords, SaveArea, savedWords } from "./save-area.js";
import { byId, newElement, scrollToShow, showIn, shown } from "./shown.js";

const section = byId("save-section");
const changes = byId("changes");
const saveNote = byId("save-note");
const area = new SaveArea(account);
let listed = ""; // what the list shows
const underWay = new Set(); // the files being saved now
const listeners = [];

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
    link.download = downloadName(own).name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(href), 60000);
  } catch (error) {
    if (href !== null) {
      URL.revokeObjectURL(href);
    }
    return refusedWords(account, own, error.name);
  }
  account.markSaved(own, bytes);
  return savedWords(account, own);
}

// The message of the last save of `own`, while the file is as it was
// then, or none.
const outcome = (own) => area.outcome(own);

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
  area.saved(own, version, text);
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
  const { key, words, offered } = area.list();
  if (key === listed) {
    return;
  }
  listed = key;
  const note = newElement("p");
  note.append(...shown(words));
  if (offered.length === 0) {
    changes.replaceChildren(note);
    return;
  }
  const list = newElement("ul");
  for (const own of offered) {
    const item = newElement("li");
    item.appendChild(button(own, changes));
    list.appendChild(item);
  }
  changes.replaceChildren(note, list);
}

// The one live note, drawn where its words changed.
function drawNote() {
  showIn(saveNote, area.note());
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
  area.look(announce);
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
