// The guided copy's two slots, "pc" and "mac", without the page: the file
// each holds by its own name, the file given to it while it is read, and
// its note on the files it was last given. Their words are messages
// (web/message.js) from the folder's account (web/folder-account.js).

import { sameBytes } from "./file-facts.js";
import { joined } from "./message.js";

export const SLOT_NAMES = ["pc", "mac"];
const SLOT_WORDS = { pc: "PC file", mac: "Mac file" };
const otherSlot = (name) => (name === "pc" ? "mac" : "pc");

export class Slots {
  #slots = new Map(
    SLOT_NAMES.map((name) => [name, { own: null, reading: null, otherHeld: null, note: [] }]),
  );

  // The file slot `name` holds, by its own name, or null.
  own(name) {
    return this.#slots.get(name).own;
  }

  // The slot's note on the files it was last given, a message.
  note(name) {
    return this.#slots.get(name).note;
  }

  // The slots' notes, which were about the files before now.
  clearNotes() {
    for (const slot of this.#slots.values()) {
      slot.note = [];
    }
  }

  // A session starts: the slots' notes were about the last one.
  newSession() {
    this.clearNotes();
  }

  // Files coming into the folder, given to slot `name` or to none (null):
  // the notes were about files before these; a slot given one file (a
  // folder among them aside) shows it as being read until the folder has
  // it. One of the name of the other slot's file, from the folder's
  // `account`, would replace that one: its bytes are kept to tell.
  adding(name, entries, account = null) {
    this.clearNotes();
    const files = entries.filter((entry) => !entry.isFolder);
    if (name !== null && files.length === 1) {
      const slot = this.#slots.get(name);
      const own = files[0].file.name;
      const other = this.#slots.get(otherSlot(name));
      slot.reading = own;
      slot.otherHeld =
        account !== null && other.own === own && account.has(own) ? account.bytes(own) : null;
    }
  }

  // The files given to slot `name`, once the folder has them, with what
  // stopped each ("" where nothing did, "kept" where the person kept the
  // file the folder had, else a message). A slot holds one file: given
  // several, it keeps what it held; given a file and folders, it takes the
  // file. Gives the slot's note.
  given(account, name, entries, results) {
    const slot = this.#slots.get(name);
    const otherHeld = slot.otherHeld ?? null;
    slot.reading = null;
    slot.otherHeld = null;
    const problems = results.filter((result) => result !== "" && result !== "kept");
    const files = entries.filter((entry) => !entry.isFolder);
    const added = entries.filter((entry, i) => results[i] === "");
    const kept = entries.filter((entry, i) => results[i] === "kept");
    let note = joined(problems);
    if (files.length > 1) {
      note = [
        "This slot takes one file: ",
        added.length === files.length
          ? `the ${files.length} files given to it went into the tool's folder`
          : `${added.length} of the ${files.length} files given to it went into the tool's folder`,
        ", and the slot ",
        ...(account.has(slot.own)
          ? ["keeps ", ...account.labelled(slot.own), "."]
          : ["stays empty."]),
        ...(note.length > 0 ? [" ", ...note] : []),
      ];
    } else if (added.length === 1) {
      slot.own = added[0].file.name;
      const other = this.#slots.get(otherSlot(name));
      if (otherHeld !== null && !sameBytes(otherHeld, account.bytes(slot.own))) {
        // The tool's folder holds one file of a name: the other slot's went.
        other.own = null;
        note = [
          { name: slot.own },
          ` replaced the file of that name in the ${SLOT_WORDS[otherSlot(name)]} slot, as the ` +
            "tool's folder holds one file of a name. To copy between the two, rename one of them " +
            "and add it again.",
          ...(note.length > 0 ? [" ", ...note] : []),
        ];
      }
    } else if (kept.length === 1) {
      const own = kept[0].file.name;
      note = [
        { name: own },
        otherHeld !== null
          ? ` was not added: the tool's folder holds one file of a name, and the ` +
            `${SLOT_WORDS[otherSlot(name)]} slot holds another ${own}. To copy between the two, ` +
            "rename one of them and add it again."
          : " was not added: the tool's folder keeps the file it had.",
        ...(note.length > 0 ? [" ", ...note] : []),
      ];
    }
    slot.note = note;
    return note;
  }

  // Two files given to no slot, placed by what they look like (`placed`:
  // `{ pc, mac }` by their own names, web/file-checks.js's placeByKind).
  // Gives whether they were.
  place(placed) {
    if (placed === null) {
      return false;
    }
    for (const name of SLOT_NAMES) {
      const slot = this.#slots.get(name);
      slot.own = placed[name];
      slot.note =
        name === "pc"
          ? [{ name: placed.pc }, " is a Windows program, as the PC file is: the page put it here."]
          : [
              { name: placed.mac },
              " is no Windows program: the page put it here, as the Mac file.",
            ];
    }
    return true;
  }

  // The two slots' files change places, with their notes.
  swap() {
    const [pc, mac] = SLOT_NAMES.map((name) => this.#slots.get(name));
    [pc.own, mac.own] = [mac.own, pc.own];
    [pc.note, mac.note] = [mac.note, pc.note];
  }

  // The file given to slot `name`, or one of the same name as its own,
  // still being read (`reading`: the account's names being read), or null.
  readInto(name, reading) {
    const slot = this.#slots.get(name);
    if (slot.reading !== null) {
      return slot.reading;
    }
    return slot.own !== null && reading.includes(slot.own) ? slot.own : null;
  }

  // A slot's file still being read: its name, or null. The slot shows it
  // only once it is in.
  beingRead(account) {
    const reading = account.reading();
    for (const name of SLOT_NAMES) {
      const read = this.readInto(name, reading);
      if (read !== null) {
        return read;
      }
    }
    return null;
  }

  // What slot `name` shows: `{ reading }` (the name being read into it),
  // `{ own, size }` (the file it holds and its size), or null (none yet).
  shows(account, name) {
    const read = this.readInto(name, account.reading());
    if (read !== null) {
      return { reading: read };
    }
    const own = this.own(name);
    return account.has(own) ? { own, size: account.size(own) } : null;
  }
}
