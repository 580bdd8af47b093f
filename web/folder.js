"use strict";
// The tool's folder: each file by its own name, with the name it has in the
// tool's folder, its bytes, and hashes of them as added, as last saved and
// as they are now. It lists the files with their sizes and tells what could
// not be added.
//
// It learns which files the tool wrote from the writes themselves (the run
// tells written() each one).

/* global fileFacts */
/* exported folder */
const folder = (() => {
  // The two files are a few MB; the page refuses a file above this, before
  // it is read, as the browsers' downloads do not all save a bigger one.
  const SIZE_LIMIT = 256 * 1024 * 1024;
  const SIZE_LIMIT_TEXT = "256 MiB";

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
  const reading = new Set(); // the files being read, by their own names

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
    return file.now !== file.added && file.now !== file.saved;
  }

  function render() {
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

  function problem(text) {
    const line = document.createElement("p");
    line.textContent = text;
    problems.appendChild(line);
    return text;
  }

  // Reads one file into the tool's folder. Gives what stops it, told in the
  // folder's list too, or "" once it is in; `kept` where the person kept
  // the file already there.
  async function addOne(file, isFolder) {
    if (isFolder) {
      return problem(`${file.name} is a folder: add the files in it, not the folder.`);
    }
    if (file.size > SIZE_LIMIT) {
      return problem(
        `${file.name} is not added: it has ${fileFacts.sizeText(file.size)} bytes, and a file ` +
          `may have at most ${SIZE_LIMIT_TEXT}. The PC file and the Mac file have a few MB, ` +
          "and not every browser can save a bigger changed file.",
      );
    }
    let bytes;
    reading.add(file.name);
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      return problem(
        `${file.name} could not be read (${error.name}): if it is a folder, add the files ` +
          "in it; otherwise check that the file is still there and that you may read it.",
      );
    } finally {
      reading.delete(file.name);
    }
    const hash = fileFacts.hashOf(bytes);
    const known = files.get(file.name);
    if (known && hash !== known.now) {
      // The file as added or as saved again is the same file; any other
      // bytes under its name are another file.
      const question = unsaved(known)
        ? `${file.name} has changed and is not saved. Replace it with the file you added, ` +
          "and lose the change?"
        : hash === known.added || hash === known.saved
          ? null
          : `Another file named ${file.name} is already in the tool's folder. Replace it with ` +
            "the one you added?";
      if (question !== null && !window.confirm(question)) {
        return "kept";
      }
    }
    const folderName = known
      ? known.folderName
      : fileFacts.folderNameFor(file.name, (name) => taken(name, file.name));
    // A file the tool has open keeps the content it opened.
    const content = { bytes, size: bytes.length };
    files.set(file.name, { folderName, content, added: hash, saved: null, now: hash, writes: 0 });
    adds.set(file.name, (adds.get(file.name) || 0) + 1);
    return "";
  }

  return {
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
    reading: () => Array.from(reading),
    // The messages of the last add are about files before the next.
    forgetProblems() {
      problems.replaceChildren();
    },
    // The tool wrote to the file named `name` in its folder, told by the
    // run at each write.
    written(name) {
      writtenNames.add(name);
    },
    // Hashes again each file the tool wrote since the last look and lists
    // every size anew.
    lookAtWrites() {
      for (const own of files.keys()) {
        const file = files.get(own);
        if (writtenNames.has(file.folderName)) {
          file.now = fileFacts.hashOf(bytesOf(own));
          file.writes++;
        }
      }
      writtenNames.clear();
      render();
    },
    has: (own) => own !== null && files.has(own),
    folderName: (own) => files.get(own).folderName,
    // The file's own name as the page shows it, with its name in the tool's
    // folder where that differs to the eye: a name that looks like another's
    // went in under a name of its own.
    label(own) {
      const name = files.get(own).folderName;
      return name === own.normalize("NFC") ? own : `${own} (in the tool's folder as ${name})`;
    },
    // How often a file named `own` was added: once more each time one
    // added replaces it.
    additions: (own) => adds.get(own),
    // The bytes under `own` as they are now: another after a write that
    // changed them, and after the file is replaced by one added.
    version: (own) => `${adds.get(own)}:${files.get(own).now}`,
    size: (own) => files.get(own).content.size,
    // The hash of the bytes under `own` as they are now.
    hash: (own) => files.get(own).now,
    writes: (own) => files.get(own).writes,
    bytes: bytesOf,
    // The files whose bytes differ from those added, by their own names.
    changed: () =>
      Array.from(files.keys())
        .filter((own) => files.get(own).now !== files.get(own).added)
        .sort(),
    isSaved: (own) => files.get(own).saved === files.get(own).now,
    markSaved(own) {
      files.get(own).saved = files.get(own).now;
    },
    anyUnsaved: () => Array.from(files.values()).some(unsaved),
  };
})();
