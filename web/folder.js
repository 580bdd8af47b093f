"use strict";
// The tool's folder: each file by its own name, with the name it has in the
// tool's in-memory folder and hashes of its bytes as added, as last saved
// and as they are now. The bytes themselves are only in the tool's folder.
// It lists the files with their sizes and tells what could not be added.
//
// It learns which files the tool wrote from the writes themselves (the
// module tells written() each one).

/* global fileFacts */
/* exported folder */
const folder = (() => {
  const FOLDER = "/folder";
  // The two files are a few MB; the page refuses a file above this, before
  // it is read, as the browsers' downloads do not all save a bigger one.
  const SIZE_LIMIT = 256 * 1024 * 1024;
  const SIZE_LIMIT_TEXT = "256 MiB";

  const byId = (id) => document.getElementById(id);
  const table = byId("folder");
  const list = byId("folder-files");
  const empty = byId("folder-empty");
  const problems = byId("file-problems");

  const files = new Map();
  const adds = new Map(); // how often a file of each name was added
  let fs = null;
  let ready = null; // resolves once the session's file system exists
  let started = null;
  let carried = new Map(); // each file's bytes between two sessions
  const writtenPaths = new Set(); // where the tool wrote since the last look

  const at = (own) => FOLDER + "/" + files.get(own).folderName;

  // The bytes of the file at `path`, without a copy: FS.readFile would copy
  // them, and a file may have 256 MiB. Written for emscripten 3.1.6, whose
  // in-memory file system keeps a file's bytes as the first `usedBytes` of
  // its node's `contents`; configure refuses another emscripten.
  function bytesAt(path) {
    const node = fs.lookupPath(path).node;
    return node.contents ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(0);
  }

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
      sizeCell.textContent = fileFacts.sizeText(fs.stat(at(own)).size);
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
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      return problem(
        `${file.name} could not be read (${error.name}): if it is a folder, add the files ` +
          "in it; otherwise check that the file is still there and that you may read it.",
      );
    }
    await ready;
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
    files.set(file.name, { folderName, added: hash, saved: null, now: hash, writes: 0 });
    adds.set(file.name, (adds.get(file.name) || 0) + 1);
    // The folder owns these bytes: no second copy of them is kept.
    fs.writeFile(at(file.name), bytes, { canOwn: true });
    return "";
  }

  return {
    // A new session's file system, holding the carried files' bytes.
    begin(toolFs) {
      ready = new Promise((resolve) => {
        started = resolve;
      });
      fs = toolFs;
      fs.mkdir(FOLDER);
      for (const own of files.keys()) {
        fs.writeFile(at(own), carried.get(own), { canOwn: true });
      }
      writtenPaths.clear();
      carried = new Map();
      fs.chdir(FOLDER);
      started();
      render();
    },
    // Takes every file's bytes out of the session that ends, for the next.
    carry() {
      carried = new Map(Array.from(files.keys(), (own) => [own, bytesAt(at(own))]));
    },
    // Adds each file in turn and lists it at once; a file that cannot be
    // added is told and the others still come. Gives for each what stopped
    // it ("" where nothing did).
    async add(entries) {
      problems.replaceChildren();
      const results = [];
      for (const { file, isFolder } of entries) {
        results.push(await addOne(file, isFolder));
        render();
      }
      return results;
    },
    // The tool wrote to the file at `path` (an absolute path in its file
    // system), told by the module at each write.
    written(path) {
      writtenPaths.add(path);
    },
    // Hashes again each file the tool wrote since the last look and lists
    // every size anew.
    lookAtWrites() {
      if (fs === null) {
        return;
      }
      for (const own of files.keys()) {
        const file = files.get(own);
        if (writtenPaths.has(at(own))) {
          file.now = fileFacts.hashOf(bytesAt(at(own)));
          file.writes++;
        }
      }
      writtenPaths.clear();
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
    size: (own) => fs.stat(at(own)).size,
    writes: (own) => files.get(own).writes,
    bytes: (own) => bytesAt(at(own)),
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
