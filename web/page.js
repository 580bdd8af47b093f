"use strict";
// The page around the tool: its folder in memory, its console, the guided
// copy that types a line into that console, and the saving of the files the
// tool changed. Every text and rule of the dialogue is the tool's own; this
// only carries bytes to and from it.
//
// Written against emscripten 3.1.6. fileBytes() reads a file's bytes from
// the in-memory file system's node (MEMFS `contents` and `usedBytes`)
// because FS.readFile would copy them, and a file may have a gigabyte.

(function () {
  const FOLDER = "/folder";
  // The tool takes a name of one word of at most this many bytes; its name
  // field holds them and a terminating zero.
  const NAME_BYTES = 31;
  // What ends a word at the tool's prompts, and what no file name may hold.
  const UNTYPEABLE = /[ \t\n\v\f\r\/\0]/;
  // The two files are a few MB, and browsers cannot save a changed file
  // over 2 GB; a file is refused above this, before it is read.
  const SIZE_LIMIT = 1024 * 1024 * 1024;
  const SIZE_LIMIT_TEXT = "1 GiB";
  // The tool's answers for the guided copy's choices: the menu's for the
  // direction, the map data question's for the kind of map data.
  const MENU_ANSWER = { "pc-to-mac": "1", "mac-to-pc": "2" };
  const VARIANT_ANSWER = { original: "1", ostrel: "2" };

  const byId = (id) => document.getElementById(id);
  const transcript = byId("transcript");
  const answer = byId("answer");
  const answerPrompt = byId("answer-prompt");
  const consoleBox = byId("console");
  const folderFiles = byId("folder-files");
  const changes = byId("changes");
  const saveNote = byId("save-note");
  const problems = byId("file-problems");
  const copyButton = byId("copy");
  const copyWhy = byId("copy-why");
  const guidedResult = byId("guided-result");
  const slots = {
    pc: { input: byId("pc-input"), box: byId("pc-slot"), shows: byId("pc-slot-file"), own: null },
    mac: { input: byId("mac-input"), box: byId("mac-slot"), shows: byId("mac-slot-file"), own: null },
  };
  const wasmBytes = Uint8Array.from(atob(mapDataToolWasm), (c) => c.charCodeAt(0));

  // Each file by its own name: its name in the tool's folder, and hashes of
  // its bytes as added, as last saved and as they are now. The bytes
  // themselves are only in the tool's folder.
  const files = new Map();
  let tool = null;
  let ready = null;               // resolves once the session's tool exists
  let running = false;
  let decoder = null;
  let output = "";                // what the tool printed in this session
  let sinceRead = "";             // what it printed since its last read
  let menuPrompt = null;          // the line it waits at when it starts
  let typed = new Uint8Array(0);  // sent by the user, not yet read by the tool
  let waiting = null;             // the tool's read, while it waits for input
  let guided = null;              // the guided copy under way: its destination
                                  // and how often the tool had written it
  let changesShown = "";

  function show(text, className) {
    if (className) {
      const span = document.createElement("span");
      span.className = className;
      span.textContent = text;
      transcript.appendChild(span);
    } else {
      transcript.appendChild(document.createTextNode(text));
    }
    consoleBox.scrollTop = consoleBox.scrollHeight;
  }

  function consoleOutput(bytes) {
    const text = decoder.decode(bytes, { stream: true });
    output += text;
    sinceRead += text;
    show(text);
  }

  function deliver() {
    if (waiting === null || typed.length === 0) {
      return;
    }
    const { room, give } = waiting;
    waiting = null;
    const bytes = typed.slice(0, room);
    typed = typed.slice(bytes.length);
    updateCopy();
    give(bytes);
  }

  // The tool is at its menu when it waits with nothing typed ahead and its
  // output ends with the line it waited at when it started: the page learns
  // that line from the tool rather than holding a copy of it.
  function atMenu() {
    return running && waiting !== null && typed.length === 0 && menuPrompt !== null &&
      output.endsWith(menuPrompt);
  }

  function consoleInput(room, give) {
    if (menuPrompt === null) {
      menuPrompt = output.slice(output.lastIndexOf("\n") + 1);
    }
    // The question is the last paragraph printed before the read.
    answerPrompt.textContent = sinceRead.split(/\n\s*\n/).pop().trim();
    sinceRead = "";
    waiting = { room, give };
    deliver();
    if (waiting === null) {
      return;
    }
    refreshChanges();
    if (guided !== null) {
      finishGuided();
    }
    updateCopy();
    keepInView();
  }

  // Sends one line as a terminal does: echoed, with its line end.
  function sendLine(text) {
    show(text + "\n", "echo");
    const bytes = new TextEncoder().encode(text + "\n");
    const joined = new Uint8Array(typed.length + bytes.length);
    joined.set(typed);
    joined.set(bytes, typed.length);
    typed = joined;
    deliver();
  }

  // The latest prompt and answer field, and what was changed, in the window.
  function keepInView() {
    if (document.activeElement === answer) {
      byId("save-section").scrollIntoView({ block: "nearest" });
      answer.scrollIntoView({ block: "nearest" });
    } else if (document.activeElement === copyButton) {
      guidedResult.scrollIntoView({ block: "nearest" });
    }
  }

  // Files ----------------------------------------------------------------

  function folderPath(name) {
    return FOLDER + "/" + name;
  }

  function fileBytes(name) {
    const node = tool.FS.lookupPath(folderPath(name)).node;
    return node.contents ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(0);
  }

  // Two 32-bit hashes of the bytes (FNV-1a and MurmurHash3 over 4-byte
  // words) and the length: a change within one word always alters it, and
  // two files of the same length that differ share it by a chance of about
  // one in 2^64. Keeping it in place of a copy keeps one copy of each file.
  function hashOf(bytes) {
    let a = 0x811c9dc5;
    let b = bytes.length;
    const words = bytes.length >>> 2;
    const view = bytes.byteOffset % 4 === 0 ?
      new Uint32Array(bytes.buffer, bytes.byteOffset, words) : null;
    const data = view ? null : new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
    for (let i = 0; i < words; i++) {
      const w = view ? view[i] : data.getUint32(i * 4, true);
      a = Math.imul(a ^ w, 0x01000193);
      let k = Math.imul(w, 0xcc9e2d51);
      k = Math.imul((k << 15) | (k >>> 17), 0x1b873593);
      b ^= k;
      b = (Math.imul((b << 13) | (b >>> 19), 5) + 0xe6546b64) | 0;
    }
    for (let i = words * 4; i < bytes.length; i++) {
      a = Math.imul(a ^ bytes[i], 0x01000193);
      b = Math.imul(b ^ bytes[i], 0x5bd1e995);
    }
    return (a >>> 0).toString(16) + "." + (b >>> 0).toString(16) + "." + bytes.length;
  }

  function utf8Length(text) {
    return new TextEncoder().encode(text).length;
  }

  function typeable(name) {
    return name !== "" && name !== "." && name !== ".." && !UNTYPEABLE.test(name) &&
      utf8Length(name) <= NAME_BYTES;
  }

  function nameTaken(name, own) {
    for (const [other, file] of files) {
      if (other !== own && file.folderName === name) {
        return true;
      }
    }
    return false;
  }

  // The name a file goes into the tool's folder under: its own, composed as
  // typed, or where the tool could not take that, a short one made from it.
  function folderNameFor(own) {
    const known = files.get(own);
    if (known) {
      return known.folderName;
    }
    const composed = own.normalize("NFC");
    if (typeable(composed) && !nameTaken(composed, own)) {
      return composed;
    }
    const plain = composed.replace(/[ \t\n\v\f\r\/\0]+/g, "-").replace(/^\.+/, "") || "file";
    const dot = plain.lastIndexOf(".");
    const ending = dot > 0 && utf8Length(plain.slice(dot)) <= 8 ? plain.slice(dot) : "";
    const stem = Array.from(ending ? plain.slice(0, dot) : plain);
    for (let n = 1; ; n++) {
      const mark = n === 1 ? "" : "-" + n;
      const room = NAME_BYTES - utf8Length(mark + ending);
      let cut = stem.slice();
      while (utf8Length(cut.join("")) > room) {
        cut.pop();
      }
      const name = cut.join("") + mark + ending;
      if (typeable(name) && !nameTaken(name, own)) {
        return name;
      }
    }
  }

  function sizeText(bytes) {
    return bytes.toLocaleString("en-US");
  }

  function problem(text) {
    const line = document.createElement("p");
    line.textContent = text;
    problems.appendChild(line);
  }

  function unsaved(file) {
    return file.now !== file.added && file.now !== file.saved;
  }

  // Reads one file into the tool's folder; false if it could not.
  async function addFile(file, isFolder) {
    if (isFolder) {
      problem(`${file.name} is a folder: add the files in it, not the folder.`);
      return false;
    }
    if (file.size > SIZE_LIMIT) {
      problem(`${file.name} is not added: it has ${sizeText(file.size)} bytes, and a file may ` +
        `have at most ${SIZE_LIMIT_TEXT}. The PC file and the Mac file have a few MB, and ` +
        "browsers cannot save a changed file over 2 GB.");
      return false;
    }
    const known = files.get(file.name);
    if (known && unsaved(known) && !window.confirm(`${file.name} has changed and is not saved. ` +
        "Replace it with the file you added, and lose the change?")) {
      return false;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      problem(`${file.name} could not be read (${error.name}): if it is a folder, add the files ` +
        "in it; otherwise check that the file is still there and that you may read it.");
      return false;
    }
    await ready;
    const hash = hashOf(bytes);
    const folderName = folderNameFor(file.name);
    files.set(file.name, { folderName, added: hash, saved: null, now: hash, writes: 0 });
    const at = folderPath(folderName);
    // The folder owns these bytes: no second copy of them is kept.
    tool.FS.writeFile(at, bytes, { canOwn: true });
    tool.FS.utime(at, 0, 0);
    return true;
  }

  // Adds each file in turn and lists it at once; a file that cannot be
  // added is told and the others still come. `slot` takes the last one
  // added.
  async function addFiles(list, slot) {
    problems.replaceChildren();
    for (const { file, isFolder } of list) {
      if (await addFile(file, isFolder) && slot) {
        slot.own = file.name;
      }
      listFolder();
      refreshChanges();
    }
    updateCopy();
    if (running && !slot) {
      answer.focus();
    }
  }

  function listFolder() {
    const rows = [];
    for (const [own, file] of files) {
      const row = document.createElement("tr");
      const nameCell = document.createElement("td");
      nameCell.textContent = file.folderName;
      if (file.folderName !== own.normalize("NFC")) {
        const ownName = document.createElement("span");
        ownName.className = "own-name";
        ownName.textContent = " (your file " + own + ")";
        nameCell.appendChild(ownName);
      }
      const sizeCell = document.createElement("td");
      sizeCell.className = "size";
      sizeCell.textContent = sizeText(tool.FS.stat(folderPath(file.folderName)).size);
      row.append(nameCell, sizeCell);
      rows.push([file.folderName, row]);
    }
    rows.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
    folderFiles.replaceChildren(...rows.map((entry) => entry[1]));
    byId("folder-empty").hidden = rows.length > 0;
    for (const slot of Object.values(slots)) {
      const file = slot.own !== null ? files.get(slot.own) : null;
      if (file) {
        const size = document.createElement("span");
        size.className = "size";
        size.textContent = sizeText(tool.FS.stat(folderPath(file.folderName)).size) + " bytes";
        const inFolder = file.folderName !== slot.own.normalize("NFC") ?
          ` (in the tool's folder as ${file.folderName})` : "";
        slot.shows.replaceChildren(slot.own + inFolder + ", ", size);
      }
    }
  }

  // Hashes again each file the tool wrote since the last look: writing sets
  // a file's time, which the page keeps at 0 otherwise.
  function lookAtWrites() {
    for (const file of files.values()) {
      const at = folderPath(file.folderName);
      if (tool.FS.stat(at).mtime.getTime() !== 0) {
        file.now = hashOf(fileBytes(file.folderName));
        file.writes++;
        tool.FS.utime(at, 0, 0);
      }
    }
  }

  // Saving ---------------------------------------------------------------

  function save(own, note) {
    const file = files.get(own);
    try {
      const blob = new Blob([fileBytes(file.folderName)], { type: "application/octet-stream" });
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = own;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    } catch (error) {
      note.textContent = `${own} could not be saved: the browser refused (${error.name}). ` +
        "Nothing was lost: it is still here, try again.";
      return;
    }
    file.saved = file.now;
    note.textContent = `${own} was handed to your browser's downloads: keep it from there.`;
    if (running && note === saveNote) {
      answer.focus();
    }
  }

  function saveButton(own, note) {
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.name = own;
    button.textContent = "Save " + own;
    button.addEventListener("click", () => save(own, note));
    return button;
  }

  // Offers each file whose bytes differ from those added; rebuilt only when
  // that list changes, so that a screen reader hears only what is new.
  function refreshChanges() {
    if (tool === null) {
      return;
    }
    lookAtWrites();
    const changed = Array.from(files.keys()).filter((own) => files.get(own).now !== files.get(own).added);
    changed.sort();
    if (changed.join("\0") === changesShown) {
      return;
    }
    changesShown = changed.join("\0");
    if (changed.length === 0) {
      const note = document.createElement("p");
      note.textContent = "No file has changed yet.";
      changes.replaceChildren(note);
      return;
    }
    const note = document.createElement("p");
    note.textContent = changed.length === 1 ?
      changed[0] + " has changed. Save it under its own name to keep the change:" :
      changed.join(", ") + " have changed. Save each under its own name to keep the changes:";
    const list = document.createElement("ul");
    for (const own of changed) {
      const item = document.createElement("li");
      item.appendChild(saveButton(own, saveNote));
      list.appendChild(item);
    }
    changes.replaceChildren(note, list);
  }

  window.addEventListener("beforeunload", (event) => {
    if (Array.from(files.values()).some(unsaved)) {
      event.preventDefault();
      event.returnValue = "";
    }
  });

  // The guided copy ------------------------------------------------------

  function chosen(name) {
    const input = document.querySelector(`input[name="${name}"]:checked`);
    return input ? input.value : null;
  }

  // Copy works at the tool's menu with both files and both choices; else
  // it says why not.
  function updateCopy() {
    let why = "";
    if (!running) {
      why = "The session has ended: start again below the console.";
    } else if (guided !== null || waiting === null) {
      why = "The tool is working.";
    } else if (!atMenu()) {
      why = "The tool is in the middle of a dialogue typed at the console: finish it there, " +
        "and Copy works again once the tool is back at its menu.";
    } else if (!files.has(slots.pc.own) || !files.has(slots.mac.own)) {
      why = "Choose the PC file and the Mac file first.";
    } else if (!chosen("direction") || !chosen("variant")) {
      why = "Choose the direction and the PC file's map data first.";
    }
    copyWhy.textContent = why;
    copyButton.setAttribute("aria-disabled", why === "" ? "false" : "true");
  }

  function startGuided() {
    updateCopy();
    if (copyButton.getAttribute("aria-disabled") === "true") {
      return;
    }
    const direction = chosen("direction");
    const pc = files.get(slots.pc.own);
    const mac = files.get(slots.mac.own);
    refreshChanges();
    const destination = direction === "pc-to-mac" ? slots.mac.own : slots.pc.own;
    guided = { destination, writes: files.get(destination).writes };
    guidedResult.replaceChildren();
    sendLine([MENU_ANSWER[direction], pc.folderName, mac.folderName,
      VARIANT_ANSWER[chosen("variant")]].join(" "));
  }

  // Tells what the guided copy did, once the tool waits again.
  function finishGuided() {
    const { destination, writes } = guided;
    guided = null;
    const file = files.get(destination);
    const wrote = file.writes > writes;
    const note = document.createElement("p");
    if (!atMenu()) {
      note.textContent = "The tool is waiting for an answer: see the console.";
      guidedResult.replaceChildren(note);
    } else if (wrote && file.now !== file.added) {
      note.textContent = `Copied: ${destination} has changed. Save it to keep the change.`;
      const saved = document.createElement("p");
      guidedResult.replaceChildren(note, saveButton(destination, saved), saved);
    } else if (wrote) {
      note.textContent = `Copied: ${destination} holds the bytes it had when you added it, ` +
        "so there is nothing to save.";
      guidedResult.replaceChildren(note);
    } else {
      note.textContent = "The copy changed nothing: the tool's message is in the console.";
      guidedResult.replaceChildren(note);
    }
  }

  // Sessions -------------------------------------------------------------

  function ended() {
    running = false;
    waiting = null;
    refreshChanges();
    updateCopy();
    answer.hidden = true;
    byId("session-end").hidden = false;
    byId("start-again").focus();
  }

  // A fresh run of the tool on `carried`, each folder name with its bytes,
  // which the new folder takes over without a copy.
  async function startSession(carried) {
    let started;
    ready = new Promise((resolve) => { started = resolve; });
    decoder = new TextDecoder();
    output = "";
    sinceRead = "";
    menuPrompt = null;
    typed = new Uint8Array(0);
    guided = null;
    transcript.replaceChildren();
    byId("session-end").hidden = true;
    answer.hidden = false;
    answer.value = "";
    tool = await createMapDataTool({ wasmBinary: wasmBytes, consoleOutput, consoleInput });
    tool.FS.mkdir(FOLDER);
    for (const [name, bytes] of carried) {
      tool.FS.writeFile(folderPath(name), bytes, { canOwn: true });
      tool.FS.utime(folderPath(name), 0, 0);
    }
    tool.FS.chdir(FOLDER);
    running = true;
    started();
    listFolder();
    byId("no-scripts").hidden = true;
    for (const id of ["guided", "folder-section", "tool"]) {
      byId(id).hidden = false;
    }
    answer.focus();
    tool.ccall("main", "number", [], [], { async: true }).then(ended);
  }

  // Input ----------------------------------------------------------------

  answer.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && running) {
      event.preventDefault();
      const text = answer.value;
      answer.value = "";
      sendLine(text);
    }
  });
  // Pasted lines are sent as if typed one by one; the last, unfinished one
  // stays for editing.
  answer.addEventListener("paste", (event) => {
    const text = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
    if (!/[\r\n]/.test(text) || !running) {
      return;
    }
    event.preventDefault();
    const before = answer.value.slice(0, answer.selectionStart);
    const lines = (before + text).split(/\r\n|\r|\n/);
    answer.value = lines.pop() + answer.value.slice(answer.selectionEnd);
    for (const line of lines) {
      sendLine(line);
    }
  });
  consoleBox.addEventListener("click", () => {
    if (running && window.getSelection().isCollapsed) {
      answer.focus();
    }
  });
  copyButton.addEventListener("click", startGuided);
  for (const input of document.querySelectorAll('input[type="radio"]')) {
    input.addEventListener("change", updateCopy);
  }

  // The files of a drop or a pick, each with whether it is a folder: only a
  // drop's entries tell, and only during the drop event itself.
  function dropped(transfer) {
    const items = Array.from(transfer.items || []).filter((item) => item.kind === "file");
    if (items.length === transfer.files.length) {
      return items.map((item) => {
        const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
        return { file: item.getAsFile(), isFolder: entry !== null && entry.isDirectory };
      });
    }
    return Array.from(transfer.files, (file) => ({ file, isFolder: false }));
  }
  function picked(input) {
    const list = Array.from(input.files, (file) => ({ file, isFolder: false }));
    input.value = "";
    return list;
  }

  byId("add-files").addEventListener("click", () => byId("file-input").click());
  byId("file-input").addEventListener("change", (event) => addFiles(picked(event.target)));
  for (const slot of Object.values(slots)) {
    slot.input.addEventListener("change", () => addFiles(picked(slot.input).slice(-1), slot));
    slot.box.addEventListener("dragover", () => slot.box.classList.add("over"));
    slot.box.addEventListener("dragleave", () => slot.box.classList.remove("over"));
    slot.box.addEventListener("drop", (event) => {
      event.preventDefault();
      event.stopPropagation();
      slot.box.classList.remove("over");
      document.body.classList.remove("dragging");
      addFiles(dropped(event.dataTransfer), slot);
    });
  }
  let dragDepth = 0;
  document.addEventListener("dragenter", () => {
    dragDepth++;
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => {
    dragDepth = Math.max(0, dragDepth - 1);
    if (dragDepth === 0) {
      document.body.classList.remove("dragging");
    }
  });
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    dragDepth = 0;
    document.body.classList.remove("dragging");
    addFiles(dropped(event.dataTransfer));
  });
  byId("start-again").addEventListener("click", () => {
    startSession(Array.from(files.values(), (file) => [file.folderName, fileBytes(file.folderName)]));
  });

  startSession([]);
})();
