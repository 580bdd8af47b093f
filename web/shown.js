// What the page's parts draw with: a message (web/message.js) as the page
// shows it, its words as text and each name in a <bdi>, since a name may
// hold marks that would turn the text around it; and the page's elements
// by their ids.

import { textOf } from "./message.js";

export const byId = (id) => document.getElementById(id);
export const newElement = (tag) => document.createElement(tag);
// Scrolls `element` into the window as little as shows it.
export const scrollToShow = (element) => element.scrollIntoView({ block: "nearest" });

// A name among the page's words, isolated from them.
export function isolated(name) {
  const element = newElement("bdi");
  element.textContent = name;
  return element;
}

// A list among the page's words, which starts a line of its own rather than
// break where the line it starts on has no room for it all.
function together(list) {
  const element = newElement("span");
  element.className = "together";
  element.textContent = list;
  return element;
}

// The parts of a message as nodes to append.
export const shown = (parts) =>
  parts.map((part) =>
    typeof part === "string"
      ? part
      : part.list === undefined
        ? isolated(part.name)
        : together(part.list),
  );

// Shows the message `parts` in `element`, where its words changed: drawn
// anew, a live region's words are read again.
export function showIn(element, parts) {
  if (element.textContent !== textOf(parts)) {
    element.replaceChildren(...shown(parts));
  }
}
