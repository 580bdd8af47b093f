// The tool's folder as an account of its files, without the page: each file
// by its own name, with the name it has in the tool's folder and its bytes
// as added, as last saved and as they are now; the files being read; the
// limits on what it takes, and the words for a file it refuses.
//
// It learns which files the tool wrote from the writes themselves (the run
// tells written() each one, before it writes). The first write since the
// tool last waited goes into a copy of the file's bytes: so bytes once
// handed out (as added, as saved, as the folder showed them) never change,
// and sameness is decided by comparing bytes, never by a hash.

import { folderNameFor, sameBytes, sizeText } from "./file-facts.js";
import { isolate, textOf } from "./message.js";

// The two files are a few MB; the page refuses a file above this, before
// it is read, as the browsers' downloads do not all save a bigger one.
export const SIZE_LIMIT = 256 * 1024 * 1024;
const SIZE_LIMIT_TEXT = "256 MiB";
// The page holds every file in memory, with a copy of each the tool wrote:
// it refuses a file that would bring all of them together above this,
// before it is read.
export const TOTAL_LIMIT = 512 * 1024 * 1024;
const TOTAL_LIMIT_TEXT = "512 MiB";
// Both refusals end with why the limit does no harm.
const FEW_MB = "The PC file and the Mac file have a few MB, and ";

const unsaved = (file) => file.changed && !file.savedNow;

export class FolderAccount {
  // Each file's bytes are the first `size` of its content's `bytes`, which
  // the tool's writes may replace by a bigger array.
  #files = new Map();
  #adds = new Map(); // how often a file of each name was added
  #written = new Set(); // names in the folder the tool wrote since the last look
  #reading = new Map(); // the files being read, by their own names: their sizes
  #state = 0; // the last number given to bytes as they are now

  #file(own) {
    return this.#files.get(own);
  }

  #taken(name, own) {
    for (const [other, file] of this.#files) {
      if (other !== own && file.folderName === name) {
        return true;
      }
    }
    return false;
  }

  // The bytes held: the files in the folder but `except`, and those being
  // read.
  #held(except) {
    let total = 0;
    for (const [own, file] of this.#files) {
      total += own === except ? 0 : file.content.size;
    }
    for (const size of this.#reading.values()) {
      total += size;
    }
    return total;
  }

  // What stops `file` (a folder where `isFolder`) coming in before it is
  // read, as a message, or null.
  refusal(file, isFolder) {
    const name = { name: file.name };
    if (isFolder) {
      return [name, " is a folder: add the files in it, not the folder."];
    }
    if (file.size > SIZE_LIMIT) {
      return [
        name,
        ` is not added: it has ${sizeText(file.size)} bytes, and a file ` +
          `may have at most ${SIZE_LIMIT_TEXT}. ${FEW_MB}` +
          "not every browser can save a bigger changed file.",
      ];
    }
    // A file added in place of one of its name takes that one's room.
    const others = this.#held(file.name);
    if (others + file.size > TOTAL_LIMIT) {
      return [
        name,
        ` is not added: it has ${sizeText(file.size)} bytes, and the files in the ` +
          `tool's folder may have at most ${TOTAL_LIMIT_TEXT} together, and those in it ` +
          `have ${sizeText(others)} bytes. ${FEW_MB}` +
          "the page holds every file in memory.",
      ];
    }
    return null;
  }

  // Reads one file into the folder. Gives what stops it, a message, or ""
  // once it is in; "kept" where `confirm(question)` kept the file already
  // there.
  async addOne(file, isFolder, confirm) {
    const refused = this.refusal(file, isFolder);
    if (refused !== null) {
      return refused;
    }
    let bytes;
    const reading = this.#reading;
    reading.set(file.name, (reading.get(file.name) || 0) + file.size);
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      return [
        { name: file.name },
        ` could not be read (${error.name}): if it is a folder, add the files ` +
          "in it; otherwise check that the file is still there and that you may read it.",
      ];
    } finally {
      const left = reading.get(file.name) - file.size;
      if (left > 0) {
        reading.set(file.name, left);
      } else {
        reading.delete(file.name);
      }
    }
    const question = this.replaceQuestion(file.name, bytes);
    if (question !== null && !confirm(question)) {
      return "kept";
    }
    this.put(file.name, bytes);
    return "";
  }

  // What to ask before `bytes` under the name `own` replace the file of
  // that name, or null where nothing is. The file as added or as saved
  // again is the same file; any other bytes under its name are another.
  replaceQuestion(own, bytes) {
    const known = this.#file(own);
    if (!known || sameBytes(bytes, this.bytes(own))) {
      return null;
    }
    if (unsaved(known)) {
      return (
        `${isolate(own)} has changed and is not saved. Replace it with the file you ` +
        "added, and lose the change?"
      );
    }
    if (sameBytes(bytes, known.added) || (known.saved !== null && sameBytes(bytes, known.saved))) {
      return null;
    }
    return (
      `Another file named ${isolate(own)} is already in the tool's folder. ` +
      "Replace it with the one you added?"
    );
  }

  // The file `own` as added, holding `bytes`, in place of any of its name.
  put(own, bytes) {
    const known = this.#file(own);
    const folderName = known
      ? known.folderName
      : folderNameFor(own, (taker) => this.#taken(taker, own));
    // A file the tool has open keeps the content it opened.
    this.#files.set(own, {
      folderName,
      content: { bytes, size: bytes.length },
      added: bytes, // as added
      saved: null, // as last saved
      before: null, // as before the tool's writes since it last waited
      changed: false, // whether they differ from those added
      savedNow: false, // whether they are those last saved
      state: ++this.#state,
      writes: 0,
    });
    this.#adds.set(own, (this.#adds.get(own) || 0) + 1);
  }

  // What the tool's run opens and writes: the content of the file named
  // `name` in the tool's folder, or null.
  named(name) {
    for (const file of this.#files.values()) {
      if (file.folderName === name) {
        return file.content;
      }
    }
    return null;
  }

  // The tool is about to write to the file named `name` in its folder,
  // told by the run before each write. Its first write since the tool last
  // waited goes into a copy, so that the bytes as they were stay as they
  // were.
  written(name) {
    if (this.#written.has(name)) {
      return;
    }
    this.#written.add(name);
    for (const file of this.#files.values()) {
      if (file.folderName === name) {
        const { content } = file;
        file.before = content.bytes.subarray(0, content.size);
        content.bytes = file.before.slice();
      }
    }
  }

  // Compares each file the tool wrote since the last look with its bytes
  // as they were, as added and as saved. Bytes the same as they were, as
  // added or as saved are those, not a copy.
  lookAtWrites() {
    for (const file of this.#files.values()) {
      if (file.before === null) {
        continue;
      }
      const { content } = file;
      const now = content.bytes.subarray(0, content.size);
      const sameAs = (bytes) => bytes !== null && sameBytes(bytes, now);
      if (sameAs(file.before)) {
        content.bytes = file.before;
      } else {
        file.state = ++this.#state;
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
    this.#written.clear();
  }

  // The files being read now, by their own names.
  reading() {
    return Array.from(this.#reading.keys());
  }

  has(own) {
    return own !== null && this.#files.has(own);
  }

  folderName(own) {
    return this.#file(own).folderName;
  }

  // The files as the folder lists them, by their names in the tool's
  // folder: each { own, folderName, size }.
  list() {
    return Array.from(this.#files, ([own, file]) => ({
      own,
      folderName: file.folderName,
      size: file.content.size,
    })).sort((a, b) => (a.folderName < b.folderName ? -1 : a.folderName > b.folderName ? 1 : 0));
  }

  // The file's own name as the page shows it, with its name in the tool's
  // folder where that differs to the eye: a name that looks like another's
  // went in under a name of its own. As a message, and as its text.
  labelled(own) {
    const name = this.#file(own).folderName;
    return name === own.normalize("NFC")
      ? [{ name: own }]
      : [{ name: own }, " (in the tool's folder as ", { name }, ")"];
  }

  label(own) {
    return textOf(this.labelled(own));
  }

  // How often a file named `own` was added: once more each time one added
  // replaces it.
  additions(own) {
    return this.#adds.get(own);
  }

  // The bytes under `own` as they are now: another after a write that
  // changed them, and after the file is replaced by one added.
  version(own) {
    return `${this.#adds.get(own)}:${this.#file(own).state}`;
  }

  size(own) {
    return this.#file(own).content.size;
  }

  writes(own) {
    return this.#file(own).writes;
  }

  // The bytes under `own` as they are now, which stay as they are: the
  // tool's next write goes into a copy.
  bytes(own) {
    const content = this.#file(own).content;
    return content.bytes.subarray(0, content.size);
  }

  // The files whose bytes differ from those added, by their own names.
  changed() {
    return Array.from(this.#files.keys())
      .filter((own) => this.#file(own).changed)
      .sort();
  }

  isSaved(own) {
    return this.#file(own).savedNow;
  }

  // The file was saved holding `bytes`, as `bytes()` gave them.
  markSaved(own, bytes) {
    const file = this.#file(own);
    file.saved = bytes;
    file.savedNow = sameBytes(bytes, this.bytes(own));
  }

  anyUnsaved() {
    return Array.from(this.#files.values()).some(unsaved);
  }
}
