"use strict";
// The tool's folder: each file by its own name, with the name it has in the
// tool's folder and its bytes as added, as last saved and as they are now.
// It lists the files with their sizes and tells what could not be added.
//
// It learns which files the tool wrote from the writes themselves (the run
// tells written() each one, before it writes). The first write since the
// tool last waited goes into a copy of the file's bytes: so bytes once
// handed out (as added, as saved, as the folder showed them) never change,
// and sameness is decided by comparing bytes, never by a hash.

/* global fileFacts */
/* exported folder */
const folder = (() => {
  // The two files are a few MB; the page refuses a file above this, before
  // it is read, as the browsers' downloads do not all save a bigger one.
  const SIZE_LIMIT = 256 * 1024 * 1024;
  const SIZE_LIMIT_TEXT = "256 MiB";
  // The page holds every file in memory, with a copy of each the tool
  // wrote: it refuses a file that would bring all of them together above
  // this, before it is read.
  const TOTAL_LIMIT = 512 * 1024 * 1024;
  const TOTAL_LIMIT_TEXT = "512 MiB";

  const byId = (id) => document.getElementById(id);
  const table = byId("folder");
  const list = byId("folder-files");
  const empty = byId("folder-empty");
  const problems = byId("file-problems");

  // Each file's bytes are the first `size` of its content's `bytes`, which
  // the tool's writes may replace by a bigger array.
  const files = new Map();
  const adds = new Map(); // how often a file of each name was added
  const writtenNames = new Set(); // names in the folder the tool wrote since the last look
  const reading = new Map(); // the files being read, by their own names: their sizes
  let state = 0; // the last number given to bytes as they are now

  const bytesOf = (own) => {
    const content = files.get(own).content;
    return content.bytes.subarray(0, content.size);
  };

  function taken(name, own) {
    for (const [other, file] of files) {
      if (other !== own && file.folderName === name) {
        return true;
      }
    }
    return false;
  }

  function unsaved(file) {
    return file.changed && !file.savedNow;
  }

  // A name among the page's words, shown isolated from them: a name may
  // hold marks that would turn the text around it.
  function isolated(name) {
    const element = document.createElement("bdi");
    element.textContent = name;
    return element;
  }

  // A message is a list of parts: the page's words as text, each file name
  // as `{ name }`. These give its text, and its parts as shown.
  const textOf = (parts) =>
    parts.map((part) => (typeof part === "string" ? part : part.name)).join("");
  // A name in a question the browser asks, where no element can isolate
  // it: between the marks that isolate it, where it holds one that turns.
  const isolate = (name) => (fileFacts.turns(name) ? `\u2068${name}\u2069` : name);
  const shown = (parts) =>
    parts.map((part) => (typeof part === "string" ? part : isolated(part.name)));

  // The bytes held: the files in the folder but `except`, and those being
  // read.
  function held(except) {
    let total = 0;
    for (const [own, file] of files) {
      total += own === except ? 0 : file.content.size;
    }
    for (const size of reading.values()) {
      total += size;
    }
    return total;
  }

  function render() {
    const rows = [];
    for (const [own, file] of files) {
      const row = document.createElement("tr");
      const nameCell = document.createElement("td");
      nameCell.appendChild(isolated(file.folderName));
      if (file.folderName !== own.normalize("NFC")) {
        const ownName = document.createElement("span");
        ownName.className = "own-name";
        ownName.append(" (your file ", isolated(own), ")");
        nameCell.appendChild(ownName);
      }
      const sizeCell = document.createElement("td");
      sizeCell.className = "size";
      sizeCell.textContent = fileFacts.sizeText(file.content.size);
      row.append(nameCell, sizeCell);
      rows.push([file.folderName, row]);
    }
    rows.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
    list.replaceChildren(...rows.map((entry) => entry[1]));
    // An empty table would be a header without data.
    table.hidden = rows.length === 0;
    empty.hidden = rows.length > 0;
  }

  function problem(parts) {
    const line = document.createElement("p");
    line.append(...shown(parts));
    problems.appendChild(line);
    return parts;
  }

  // Reads one file into the tool's folder. Gives what stops it, a message
  // told in the folder's list too, or "" once it is in; `kept` where the
  // person kept the file already there.
  async function addOne(file, isFolder) {
    const name = { name: file.name };
    if (isFolder) {
      return problem([name, " is a folder: add the files in it, not the folder."]);
    }
    if (file.size > SIZE_LIMIT) {
      return problem([
        name,
        ` is not added: it has ${fileFacts.sizeText(file.size)} bytes, and a file ` +
          `may have at most ${SIZE_LIMIT_TEXT}. The PC file and the Mac file have a few MB, ` +
          "and not every browser can save a bigger changed file.",
      ]);
    }
    // A file added in place of one of its name takes that one's room.
    const others = held(file.name);
    if (others + file.size > TOTAL_LIMIT) {
      return problem([
        name,
        ` is not added: it has ${fileFacts.sizeText(file.size)} bytes, and the files in the ` +
          `tool's folder may have at most ${TOTAL_LIMIT_TEXT} together, and those in it ` +
          `have ${fileFacts.sizeText(others)} bytes. The PC file and the Mac file have a few MB, ` +
          "and the page holds every file in memory.",
      ]);
    }
    let bytes;
    reading.set(file.name, (reading.get(file.name) || 0) + file.size);
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      return problem([
        name,
        ` could not be read (${error.name}): if it is a folder, add the files ` +
          "in it; otherwise check that the file is still there and that you may read it.",
      ]);
    } finally {
      const left = reading.get(file.name) - file.size;
      if (left > 0) {
        reading.set(file.name, left);
      } else {
        reading.delete(file.name);
      }
    }
    const known = files.get(file.name);
    if (known && !fileFacts.sameBytes(bytes, bytesOf(file.name))) {
      // The file as added or as saved again is the same file; any other
      // bytes under its name are another file.
      const question = unsaved(known)
        ? `${isolate(file.name)} has changed and is not saved. Replace it with the file you ` +
          "added, and lose the change?"
        : fileFacts.sameBytes(bytes, known.added) ||
            (known.saved !== null && fileFacts.sameBytes(bytes, known.saved))
          ? null
          : `Another file named ${isolate(file.name)} is already in the tool's folder. ` +
            "Replace it with the one you added?";
      if (question !== null && !window.confirm(question)) {
        return "kept";
      }
    }
    const folderName = known
      ? known.folderName
      : fileFacts.folderNameFor(file.name, (taker) => taken(taker, file.name));
    // A file the tool has open keeps the content it opened.
    const content = { bytes, size: bytes.length };
    files.set(file.name, {
      folderName,
      content,
      added: bytes, // as added
      saved: null, // as last saved
      before: null, // as before the tool's writes since it last waited
      changed: false, // whether they differ from those added
      savedNow: false, // whether they are those last saved
      state: ++state,
      writes: 0,
    });
    adds.set(file.name, (adds.get(file.name) || 0) + 1);
    return "";
  }

  const face = {
    // What the tool's run opens and writes: the content of the file named
    // `name` in the tool's folder, or null.
    named(name) {
      for (const file of files.values()) {
        if (file.folderName === name) {
          return file.content;
        }
      }
      return null;
    },
    // Adds each file in turn and lists it at once; a file that cannot be
    // added is told and the others still come. `startsReading()` is told as
    // each starts to be read. Gives for each what stopped it ("" where nothing
    // did).
    async add(entries, startsReading) {
      problems.replaceChildren();
      const results = [];
      for (const { file, isFolder } of entries) {
        const added = addOne(file, isFolder);
        startsReading();
        results.push(await added);
        render();
      }
      return results;
    },
    // The files being read now, by their own names.
    reading: () => Array.from(reading.keys()),
    // The messages of the last add are about files before the next.
    forgetProblems() {
      problems.replaceChildren();
    },
    // The tool is about to write to the file named `name` in its folder,
    // told by the run before each write. Its first write since the tool
    // last waited goes into a copy, so that the bytes as they were stay as
    // they were.
    written(name) {
      if (writtenNames.has(name)) {
        return;
      }
      writtenNames.add(name);
      for (const file of files.values()) {
        if (file.folderName === name) {
          const { content } = file;
          file.before = content.bytes.subarray(0, content.size);
          content.bytes = file.before.slice();
        }
      }
    },
    // Compares each file the tool wrote since the last look with its bytes
    // as they were, as added and as saved, and lists every size anew. Bytes
    // the same as they were, as added or as saved are those, not a copy.
    lookAtWrites() {
      for (const file of files.values()) {
        if (file.before === null) {
          continue;
        }
        const { content } = file;
        const now = content.bytes.subarray(0, content.size);
        const sameAs = (bytes) => bytes !== null && fileFacts.sameBytes(bytes, now);
        if (sameAs(file.before)) {
          content.bytes = file.before;
        } else {
          file.state = ++state;
          file.changed = !sameAs(file.added);
          file.savedNow = sameAs(file.saved);
          if (!file.changed) {
            content.bytes = file.added;
          } else if (file.savedNow) {
            content.bytes = file.saved;
          }
        }
        file.before = null;
        file.writes++;
      }
      writtenNames.clear();
      render();
    },
    has: (own) => own !== null && files.has(own),
    folderName: (own) => files.get(own).folderName,
    // The file's own name as the page shows it, with its name in the tool's
    // folder where that differs to the eye: a name that looks like another's
    // went in under a name of its own. As a message, and as its text.
    labelled(own) {
      const name = files.get(own).folderName;
      return name === own.normalize("NFC")
        ? [{ name: own }]
        : [{ name: own }, " (in the tool's folder as ", { name }, ")"];
    },
    label: (own) => textOf(face.labelled(own)),
    // A message's text; its parts as shown, each name isolated; and its
    // text for a question the browser asks.
    textOf,
    shown,
    asked: (parts) =>
      parts.map((part) => (typeof part === "string" ? part : isolate(part.name))).join(""),
    // How often a file named `own` was added: once more each time one
    // added replaces it.
    additions: (own) => adds.get(own),
    // The bytes under `own` as they are now: another after a write that
    // changed them, and after the file is replaced by one added.
    version: (own) => `${adds.get(own)}:${files.get(own).state}`,
    size: (own) => files.get(own).content.size,
    writes: (own) => files.get(own).writes,
    // The bytes under `own` as they are now, which stay as they are: the
    // tool's next write goes into a copy.
    bytes: bytesOf,
    // The files whose bytes differ from those added, by their own names.
    changed: () =>
      Array.from(files.keys())
        .filter((own) => files.get(own).changed)
        .sort(),
    isSaved: (own) => files.get(own).savedNow,
    // The file was saved holding `bytes`, as `bytes()` gave them.
    markSaved(own, bytes) {
      const file = files.get(own);
      file.saved = bytes;
      file.savedNow = fileFacts.sameBytes(bytes, bytesOf(own));
    },
    anyUnsaved: () => Array.from(files.values()).some(unsaved),
  };
  return face;
})();
