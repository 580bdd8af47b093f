// The tool's folder on the page: its list of files with their sizes, and
// what could not be added. The files themselves are the account's
// (web/folder-account.js), which every other part reads.

import { sizeText } from "./file-facts.js";
import { FolderAccount } from "./folder-account.js";
import { byId, isolated, newElement, shown } from "./shown.js";

export const account = new FolderAccount();

const table = byId("folder");
const list = byId("folder-files");
const empty = byId("folder-empty");
const problems = byId("file-problems");

function render() {
  const rows = account.list().map(({ own, folderName, size }) => {
    const row = newElement("tr");
    const nameCell = newElement("td");
    nameCell.appendChild(isolated(folderName));
    if (folderName !== own.normalize("NFC")) {
      const ownName = newElement("span");
      ownName.className = "own-name";
      ownName.append(" (your file ", isolated(own), ")");
      nameCell.appendChild(ownName);
    }
    const sizeCell = newElement("td");
    sizeCell.className = "size";
    sizeCell.textContent = sizeText(size);
    row.append(nameCell, sizeCell);
    return row;
  });
  list.replaceChildren(...rows);
  // An empty table would be a header without data.
  table.hidden = rows.length === 0;
  empty.hidden = rows.length > 0;
}

// Adds each file in turn and lists it at once; a file that cannot be added
// is told and the others still come. `startsReading()` is told as each
// starts to be read. Gives for each what stopped it ("" where nothing did,
// "kept" where the person kept the file already there).
export async function add(entries, startsReading) {
  problems.replaceChildren();
  const results = [];
  for (const { file, isFolder } of entries) {
    const added = account.addOne(file, isFolder, (question) => window.confirm(question));
    startsReading();
    const result = await added;
    if (Array.isArray(result)) {
      const line = newElement("p");
      line.append(...shown(result));
      problems.appendChild(line);
    }
    results.push(result);
    render();
  }
  return results;
}

// The messages of the last add are about files before the next.
export function forgetProblems() {
  problems.replaceChildren();
}

// What the tool wrote since it last waited, compared, and every size
// listed anew.
export function lookAtWrites() {
  account.lookAtWrites();
  render();
}
