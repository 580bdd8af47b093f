// The page's messages as data: a message is a list of parts, the page's
// words as text, each file name as `{ name }`, so that wherever it is shown
// a name stands isolated from the words around it, and a list of records as
// `{ list }`, which the page keeps on one line where the line has room for
// it (web/shown.js).

import { turns } from "./file-facts.js";

const wordsOf = (part) => (typeof part === "string" ? part : (part.list ?? part.name));

// A message's text.
export const textOf = (parts) => parts.map(wordsOf).join("");

// A name in a question the browser asks, where no element can isolate it:
// between the marks that isolate it, where it holds one that turns.
export const isolate = (name) => (turns(name) ? `\u2068${name}\u2069` : name);

// A message's text for a question the browser asks.
export const asked = (parts) =>
  parts.map((part) => (part.name === undefined ? wordsOf(part) : isolate(part.name))).join("");

// Messages one after another, a blank between each two.
export const joined = (messages) =>
  messages.flatMap((message, i) => (i === 0 ? message : [" ", ...message]));
