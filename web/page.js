// The page's sessions, and the wiring between its parts: each session is a
// fresh run of the tool on the folder as it is. What the tool prints and
// each of its waits come into the console (web/console.js); the console
// tells this wiring where the tool is, and the wiring tells the folder, the
// guided copy and the save area in that order. The parts call each other's
// faces only; none reads or sets another's state. web/README.md draws it.
//
// It is the page's one script, bundled with all it imports by esbuild
// (cmake/web-edition.cmake). `mapDataToolWasm` is the WebAssembly that the
// script in the page's head compiled while the rest of the page loaded
// (cmake/embed-wasm.py): the one name the page's two scripts share.

import * as toolConsole from "./console.js";
import * as dragAndDrop from "./drag.js";
import * as folder from "./folder.js";
import * as guidedCopy from "./guided.js";
import * as saving from "./saving.js";
import * as toolRun from "./tool-run.js";
import { byId } from "./shown.js";

const wasm = globalThis.mapDataToolWasm;
const sessionEnd = byId("session-end");

toolConsole.onState((state) => {
  if (state === "working") {
    guidedCopy.toolState(state);
    return;
  }
  folder.lookAtWrites();
  const told = guidedCopy.toolState(state);
  saving.show(!told);
  if (toolConsole.answering()) {
    saving.bringIntoView();
  }
  if (state === "ended") {
    sessionEnd.hidden = false;
    byId("start-again").focus();
  }
});
// A save changes what the result beside Copy and the save area say.
saving.onSaved(() => {
  guidedCopy.draw();
  saving.show(false);
});

async function addFiles(entries, slot) {
  guidedCopy.adding(slot || null, entries);
  const results = await folder.add(entries, guidedCopy.draw);
  if (slot) {
    guidedCopy.given(slot, entries, results);
  } else {
    guidedCopy.givenToNone(entries, results);
    guidedCopy.toolState(toolConsole.state());
    toolConsole.focusAnswer();
  }
  saving.show(false);
}

// The files of a pick; the picker is emptied, so that the same file may
// be picked again.
function picked(input) {
  const list = Array.from(input.files, (file) => ({ file, isFolder: false }));
  input.value = "";
  return list;
}

byId("add-files").addEventListener("click", () => byId("file-input").click());
byId("file-input").addEventListener("change", (event) => addFiles(picked(event.target)));
for (const [slot, input] of guidedCopy.inputs()) {
  input.addEventListener("change", () => addFiles(picked(input), slot));
}
dragAndDrop.markable(guidedCopy.slotBoxes());
dragAndDrop.onDrop((entries, target) => addFiles(entries, guidedCopy.slotAt(target)));

// A fresh run of the tool on the folder as it is.
function startSession(again = false) {
  toolConsole.begin();
  guidedCopy.newSession();
  folder.forgetProblems();
  sessionEnd.hidden = true;
  byId("no-scripts").hidden = true;
  for (const id of ["guided", "folder-section", "tool"]) {
    byId(id).hidden = false;
  }
  // The page opens with the keyboard at its top, where a person starts: the
  // first Tab reaches the PC file's slot, and keys typed before anything
  // has the focus go to the answer field (web/console.js). A session started
  // again from the console's end goes on there, where the window shows it.
  if (again) {
    toolConsole.focusAnswer(true);
  }
  toolRun
    .start(wasm, { ...toolConsole.streams, files: folder.account })
    .then(() => toolConsole.end(), runFailed);
}

// A run that fails (a trap in the WebAssembly, or a fault of the host's
// own) ends the session as the tool's end does, saying so in the console.
function runFailed(error) {
  console.error(error);
  const text = `\nThe tool stopped unexpectedly (${error}).\n`;
  toolConsole.streams.output(new TextEncoder().encode(text));
  toolConsole.end();
}

// A key typed while nothing has the focus, as when the page opens, goes to
// the answer field: a person may type at the console at once.
document.addEventListener("keydown", (event) => {
  const active = document.activeElement;
  if (
    (active === null || active === document.body) &&
    event.key.length === 1 &&
    !event.ctrlKey &&
    !event.metaKey &&
    !event.altKey
  ) {
    toolConsole.focusAnswer();
  }
});

byId("start-again").addEventListener("click", () => startSession(true));
startSession();
