"use strict";
// The page around the tool: its folder in memory, its console, and the
// saving of the files it changed. Every text and rule of the dialogue is the
// tool's own; this only carries bytes to and from it.

(function () {
  const FOLDER = "/folder";
  const transcript = document.getElementById("transcript");
  const answer = document.getElementById("answer");
  const consoleBox = document.getElementById("console");
  const folderFiles = document.getElementById("folder-files");
  const folderEmpty = document.getElementById("folder-empty");
  const changes = document.getElementById("changes");
  const sessionEnd = document.getElementById("session-end");
  const fileInput = document.getElementById("file-input");
  const wasmBytes = Uint8Array.from(atob(mapDataToolWasm), (c) => c.charCodeAt(0));

  // Each file as it came from the computer: a file is offered for saving
  // only while its bytes differ from these.
  const loaded = new Map();
  let tool = null;
  let running = false;
  let decoder = null;
  let typed = new Uint8Array(0);  // sent by the user, not yet read by the tool
  let waiting = null;             // the tool's read, while it waits for input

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
    show(decoder.decode(bytes, { stream: true }));
  }

  function deliver() {
    if (waiting === null || typed.length === 0) {
      return;
    }
    const { room, give } = waiting;
    waiting = null;
    const bytes = typed.slice(0, room);
    typed = typed.slice(bytes.length);
    give(bytes);
  }

  function consoleInput(room, give) {
    refreshFolder();
    waiting = { room, give };
    deliver();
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

  function fileNames() {
    return tool.FS.readdir(FOLDER).filter((name) => name !== "." && name !== "..")
      .filter((name) => tool.FS.isFile(tool.FS.stat(FOLDER + "/" + name).mode)).sort();
  }

  function fileBytes(name) {
    const node = tool.FS.lookupPath(FOLDER + "/" + name).node;
    return node.contents ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(0);
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) {
      return false;
    }
    const whole = a.length - (a.length % 4);
    if (a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0) {
      const a32 = new Uint32Array(a.buffer, a.byteOffset, whole / 4);
      const b32 = new Uint32Array(b.buffer, b.byteOffset, whole / 4);
      for (let i = 0; i < a32.length; i++) {
        if (a32[i] !== b32[i]) {
          return false;
        }
      }
    } else {
      for (let i = 0; i < whole; i++) {
        if (a[i] !== b[i]) {
          return false;
        }
      }
    }
    for (let i = whole; i < a.length; i++) {
      if (a[i] !== b[i]) {
        return false;
      }
    }
    return true;
  }

  function save(name) {
    const blob = new Blob([fileBytes(name)], { type: "application/octet-stream" });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    if (running) {
      answer.focus();
    }
  }

  // Lists the folder, and offers each file whose bytes changed.
  function refreshFolder() {
    const names = fileNames();
    folderFiles.replaceChildren(...names.map((name) => {
      const row = document.createElement("tr");
      const nameCell = document.createElement("td");
      nameCell.textContent = name;
      const sizeCell = document.createElement("td");
      sizeCell.className = "size";
      sizeCell.textContent = fileBytes(name).length.toLocaleString("en-US");
      row.append(nameCell, sizeCell);
      return row;
    }));
    folderEmpty.hidden = names.length > 0;
    const changed = names.filter((name) => !loaded.has(name) || !sameBytes(fileBytes(name), loaded.get(name)));
    const shown = Array.from(changes.querySelectorAll("button"), (button) => button.dataset.name);
    if (shown.join("/") === changed.join("/") && shown.length > 0) {
      return;
    }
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
    for (const name of changed) {
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.name = name;
      button.textContent = "Save " + name;
      button.addEventListener("click", () => save(name));
      item.appendChild(button);
      list.appendChild(item);
    }
    changes.replaceChildren(note, list);
  }

  async function addFiles(files) {
    for (const file of files) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const name = file.name.replace(/[\/\0]/g, "_");
      loaded.set(name, bytes);
      if (tool) {
        tool.FS.writeFile(FOLDER + "/" + name, bytes);
      }
    }
    if (tool) {
      refreshFolder();
    }
    if (running) {
      answer.focus();
    }
  }

  function ended() {
    running = false;
    waiting = null;
    refreshFolder();
    answer.hidden = true;
    sessionEnd.hidden = false;
    document.getElementById("start-again").focus();
  }

  // A fresh run of the tool on `files`, each name with its bytes.
  async function startSession(files) {
    decoder = new TextDecoder();
    typed = new Uint8Array(0);
    transcript.replaceChildren();
    sessionEnd.hidden = true;
    answer.hidden = false;
    answer.value = "";
    tool = await createMapDataTool({
      wasmBinary: wasmBytes,
      consoleOutput,
      consoleInput,
    });
    tool.FS.mkdir(FOLDER);
    for (const [name, bytes] of files) {
      tool.FS.writeFile(FOLDER + "/" + name, bytes);
    }
    tool.FS.chdir(FOLDER);
    running = true;
    refreshFolder();
    answer.focus();
    tool.ccall("main", "number", [], [], { async: true }).then(ended);
  }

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

  document.getElementById("add-files").addEventListener("click", () => fileInput.click());
  fileInput.addEventListener("change", () => {
    addFiles(Array.from(fileInput.files));
    fileInput.value = "";
  });
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    addFiles(Array.from(event.dataTransfer.files));
  });
  document.getElementById("start-again").addEventListener("click", () => {
    const files = fileNames().map((name) => [name, fileBytes(name).slice()]);
    startSession(files);
  });

  startSession([]);
})();
