// What became of a guided copy: the copy under way, from the click until
// the tool waits again, and the last copy made; and what the page says of
// it beside Copy, as data, drawn from the destination as the folder's
// account (web/folder-account.js) holds it now. Nothing here touches the
// page.

import { sameBytes } from "./file-facts.js";
import { destinationSlot } from "./copy-facts.js";
import { differingRecords, recordsText, tableOf } from "./map-records.js";

export class CopyResult {
  // The copy under way: its destination, its table, how often the tool had
  // written the file, and its bytes and version then.
  #underWay = null;
  // The last copy made: its destination, where the tool was after it, what
  // it said, whether it wrote the file, which file of that name it wrote
  // (one added later replaces it), and the bytes it left.
  #told = null;

  #layout;
  #account;

  // A copy's result from the map table's `layout` and the folder's
  // `account` of its files.
  constructor(layout, account) {
    this.#layout = layout;
    this.#account = account;
  }

  get underWay() {
    return this.#underWay !== null;
  }

  // A copy starts with the choice as for copyLine() (web/copy-facts.js).
  begin({ pc, mac, direction, variant }) {
    const account = this.#account;
    const name = destinationSlot(direction);
    const destination = name === "pc" ? pc : mac;
    this.#underWay = {
      destination,
      table: tableOf(this.#layout, name, variant),
      writes: account.writes(destination),
      version: account.version(destination),
      // The bytes before the copy, to tell which records it changed: the
      // tool's writes go into a copy of them.
      before: account.bytes(destination),
    };
    this.#told = null;
  }

  // Notes what the copy did once the tool is in `state` other than
  // "working", its last word before that `said`; whether it did.
  finish(state, said) {
    if (this.#underWay === null || state === "working") {
      return false;
    }
    const account = this.#account;
    const { destination, table, writes, version, before } = this.#underWay;
    this.#underWay = null;
    const wrote = account.writes(destination) > writes;
    const result = account.bytes(destination);
    this.#told = {
      destination,
      state,
      said,
      wrote,
      added: account.additions(destination),
      // The bytes the copy left, and whether they are those it found.
      result,
      version: account.version(destination),
      changed: account.version(destination) !== version && !sameBytes(before, result),
      // The records it changed, numbered from 0.
      records: wrote ? differingRecords(this.#layout, before, table, result, table) : [],
      holds: null, // whether the file holds them, as last compared: { version, value }
    };
    return true;
  }

  // Whether the destination of the last copy holds the bytes it left, as
  // compared once for each version of it.
  #holdsResult() {
    const told = this.#told;
    const version = this.#account.version(told.destination);
    if (told.holds === null || told.holds.version !== version) {
      const value =
        version === told.version || sameBytes(this.#account.bytes(told.destination), told.result);
      told.holds = { version, value };
    }
    return told.holds.value;
  }

  // What became of the last copy, from the destination as the folder holds
  // it now, with what the tool said of it in its own words: a list of
  // `{ line }` (a message), `{ quote }` (the tool's words) and `{ save }`
  // (the file to offer a Save for). `outcome(own)`: the message of the
  // last save of `own` while the file is as it was saved, or none.
  lines(outcome) {
    if (this.#told === null) {
      return [];
    }
    const account = this.#account;
    const lines = [];
    const line = (...parts) => lines.push({ line: parts });
    const { destination, state, said, wrote, added, changed, records } = this.#told;
    const shown = account.labelled(destination);
    // One added since under the same name replaced the file the copy wrote,
    // unless it holds the very bytes the copy left.
    const replaced = account.additions(destination) !== added;
    const holds = !replaced || this.#holdsResult();
    const count = this.#layout.count;
    const what =
      records.length > 0
        ? [
            `Copied: ${records.length} of the ${count} map records in `,
            ...shown,
            " changed: ",
            { list: recordsText(records) },
            ".",
          ]
        : changed
          ? [
              `Copied: none of the ${count} map records in `,
              ...shown,
              " changed, the two files were already in step, but the spare bytes after its " +
                "records were set to zero.",
            ]
          : [
              `Copied: the two files were already in step, so none of the ${count} map ` +
                "records in ",
              ...shown,
              " changed.",
            ];
    if (state !== "menu") {
      line(
        state === "ended"
          ? "The session ended: see the console."
          : "The tool is waiting for an answer: see the console.",
      );
    } else if (!wrote) {
      // The tool's own words say why.
      line(said === "" ? "The copy changed nothing." : "The copy changed nothing. The tool said:");
      if (said !== "") {
        lines.push({ quote: said });
      }
    } else if (!holds) {
      if (changed) {
        line(
          "Copied into ",
          ...shown,
          ", but ",
          ...shown,
          " was replaced since by the file you added: the copy's change went with it.",
        );
      } else {
        line(...what, " ", ...shown, " was replaced since by the file you added.");
      }
    } else {
      line(...what);
      if (replaced) {
        line("The ", ...shown, " you added since holds what the copy left.");
      }
      if (!account.changed().includes(destination)) {
        line(...shown, " holds the bytes it had when you added it, so there is nothing to save.");
      } else if (!account.isSaved(destination)) {
        // A copy that changed nothing leaves a change made before it, at the
        // console or by an earlier copy, still to be saved.
        line(
          ...(records.length > 0 || changed
            ? [...shown, " has changed. Save it to keep the change."]
            : [
                ...shown,
                " holds a change made before this copy, not saved yet. Save it to keep it.",
              ]),
        );
        lines.push({ save: destination });
      }
    }
    const saved = wrote && holds ? outcome(destination) : [];
    if (saved.length > 0) {
      line(...saved);
    }
    return lines;
  }
}
