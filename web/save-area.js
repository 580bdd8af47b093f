// The save area's words as data, without the page: which changes are still
// unsaved, which the note tells of where no other part did, each save's
// outcome while the file is as it was saved, and the words of the list of
// changed files and of the note, as messages (web/message.js) from the
// folder's account (web/folder-account.js).

import { DOWNLOAD_NAME_BYTES, downloadName, numberedNames } from "./download-name.js";
import { savedNames } from "./file-facts.js";
import { joined } from "./message.js";

// What a browser makes of the name `own` as it saves it, where it does not
// keep it: where to look for the saved file.
export function renamed(own) {
  const { elsewhere, windows } = savedNames(own);
  const words = [];
  if (elsewhere.length > 0) {
    words.push(
      " Browsers change a name like ",
      { name: own },
      ": your browser may have saved it as ",
    );
    elsewhere.forEach((name, i) => words.push(...(i > 0 ? [" or as "] : []), { name }));
    words.push(".");
  }
  if (windows !== null) {
    words.push(
      " Windows keeps the name ",
      { name: own },
      " for a device: a browser on Windows saves it under another, such as ",
      { name: windows },
      ".",
    );
  }
  return words;
}

// What a save of `own` tells once its download started, and once the
// browser refused it (`error`: the name of what it threw). A name longer
// than every engine saves goes as a shorter one (web/download-name.js),
// and a browser numbers a name its downloads already hold: the file to put
// in place is then not the one of the game's name there.
export function savedWords(account, own) {
  const { name, shortened } = downloadName(own);
  const [chromium, firefox] = numberedNames(name);
  return [
    ...account.labelled(own),
    " was handed to your browser's downloads",
    ...(shortened
      ? [
          " as ",
          { name },
          `, its name shortened: browsers save no name longer than ${DOWNLOAD_NAME_BYTES} bytes. ` +
            "Give it back its own name as you put it in place of the game's own ",
        ]
      : [". Put it in place of the game's own "]),
    { name: own },
    ", and keep the old one until the game runs right with it. Where your downloads already " +
      "hold a file named ",
    { name },
    ", your browser may save this one as ",
    { name: chromium },
    " or ",
    { name: firefox },
    ": take the newest.",
    ...renamed(name),
  ];
}
export const refusedWords = (account, own, error) => [
  ...account.labelled(own),
  ` could not be saved: the browser refused (${error}). ` +
    "Nothing was lost: it is still here, try again.",
];

const names = (account, list) =>
  list.flatMap((own, i) => [...(i > 0 ? [", "] : []), ...account.labelled(own)]);

export class SaveArea {
  #account;
  #told = new Set(); // the unsaved changes already told of
  #announced = []; // the changes the note tells of, where no other part did
  #outcomes = new Map(); // each file's last save: its message, of which bytes

  constructor(account) {
    this.#account = account;
  }

  // The changed files not saved as they are now, by their own names.
  unsaved() {
    return this.#account.changed().filter((own) => !this.#account.isSaved(own));
  }

  // The folder as it is now: `announce`, the note tells of changes new
  // since the last look, where no other part has told of them.
  look(announce) {
    const unsaved = this.unsaved();
    const fresh = unsaved.filter((own) => !this.#told.has(own));
    this.#told = new Set(unsaved);
    if (fresh.length > 0) {
      this.#announced = announce ? fresh : [];
    }
  }

  // A save of `own` ended, of its bytes at `version`, telling `words`.
  saved(own, version, words) {
    this.#outcomes.set(own, { version, words });
  }

  // The message of the last save of `own`, while the file is as it was
  // then, or none.
  outcome(own) {
    const last = this.#outcomes.get(own);
    const account = this.#account;
    return account.has(own) && last && last.version === account.version(own) ? last.words : [];
  }

  // The list of changed files: its words, the files it offers a Save for,
  // and a key that changes only where what it shows does.
  list() {
    const account = this.#account;
    const changed = account.changed();
    const offered = this.unsaved();
    const key = changed
      .map((own) => account.label(own) + (account.isSaved(own) ? "\0saved" : ""))
      .join("\0\0");
    let words = ["No file has changed yet."];
    if (changed.length > 0 && offered.length === 0) {
      words = [
        ...names(account, changed),
        changed.length === 1
          ? " has changed and was handed to your browser's downloads."
          : " have changed and were handed to your browser's downloads.",
      ];
    } else if (offered.length > 0) {
      words = [
        ...names(account, offered),
        offered.length === 1
          ? " has changed. Save it under its own name to keep the change:"
          : " have changed. Save each under its own name to keep the changes:",
      ];
    }
    return { key, words, offered };
  }

  // The one live note: the changes no other part told of, still unsaved,
  // and what became of each save, while the file is as it was saved.
  note() {
    const unsaved = this.unsaved();
    const fresh = this.#announced.filter((own) => unsaved.includes(own));
    const words = [];
    if (fresh.length > 0) {
      words.push([
        ...names(this.#account, fresh),
        (fresh.length === 1 ? " has changed" : " have changed") +
          ": keep the change with its Save button.",
      ]);
    }
    for (const own of this.#outcomes.keys()) {
      const outcome = this.outcome(own);
      if (outcome.length > 0) {
        words.push(outcome);
      }
    }
    return joined(words);
  }
}
