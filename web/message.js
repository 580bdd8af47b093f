// The page's messages as data: a message is a list of parts, the page's
// words as text and each file name as `{ name }`, so that wherever it is
// shown a name stands isolated from the words around it (web/shown.js).

import { turns } from "./file-facts.js";

// A message's text.
export const textOf = (parts) =>
  parts.map((part) => (typeof part === "string" ? part : part.name)).join("");

// A name in a question the browser asks, where no element can isolate it:
// between the marks that isolate it, where it holds one that turns.
export const isolate = (name) => (turns(name) ? `\u2068${name}\u2069` : name);

// A message's text for a question the browser asks.
export const asked = (parts) =>
  parts.map((part) => (typeof part === "string" ? part : isolate(part.name))).join("");

// Messages one after another, a blank between each two.
export const joined = (messages) =>
  messages.flatMap((message, i) => (i === 0 ? message : [" ", ...message]));
