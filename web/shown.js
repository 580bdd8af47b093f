// A message (web/message.js) as the page shows it: its words as text, each
// name in a <bdi>, since a name may hold marks that would turn the text
// around it.

// A name among the page's words, isolated from them.
export function isolated(name) {
  const element = document.createElement("bdi");
  element.textContent = name;
  return element;
}

// The parts of a message as nodes to append.
export const shown = (parts) =>
  parts.map((part) => (typeof part === "string" ? part : isolated(part.name)));
