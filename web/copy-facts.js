// What a guided copy would find and why Copy would not work, as messages
// (web/message.js), from the tool's state, the slots' files and the
// choices; and the line Copy types at the tool's menu. Nothing here touches
// the page: `layout` is the map table's layout as the build takes it from
// the tool's own source (map-layout.js, made by cmake/map-layout-module.cpp),
// `account` the folder's account of its files (web/folder-account.js).

import { sizeText } from "./file-facts.js";
import {
  KIND_NAMES,
  differingRecords,
  kindsCompared,
  recordsText,
  tableOf,
} from "./map-records.js";

// The tool's answers for the choices: the menu's for the direction, the map
// data question's for the kind of map data.
export const MENU_ANSWER = { "pc-to-mac": "1", "mac-to-pc": "2" };
export const VARIANT_ANSWER = { original: "1", ostrel: "2" };
const VARIANT_NAMES = { original: "original", ostrel: "Ostrel" };

// The slot the copy goes into, for the direction chosen.
export const destinationSlot = (direction) => (direction === "pc-to-mac" ? "mac" : "pc");

// Where each table lies and which records differ: web/map-records.js.
export { tableOf } from "./map-records.js";

// How many records differ between the table `one` in the bytes `a` and the
// table `other` in `b`; a record cut short by a file's end differs.
export const recordsDiffering = (layout, a, one, b, other) =>
  differingRecords(layout, a, one, b, other).length;

// What the destination lacks, in words, where it is shorter than the end of
// the table it would receive, or null. `choice`: { pc, mac, direction,
// variant }, the slots' files by their own names and the choices made.
export function shortOf(layout, account, { pc, mac, direction, variant }) {
  const name = destinationSlot(direction);
  const own = name === "pc" ? pc : mac;
  const table = tableOf(layout, name, variant);
  const end = table.start + table.bytes;
  const size = account.size(own);
  if (size >= end) {
    return null;
  }
  const tableName =
    name === "pc" ? `the PC table of the ${VARIANT_NAMES[variant]} map data` : "the Mac table";
  return [
    ...account.labelled(own),
    ` has ${sizeText(size)} bytes, and ${tableName} ends at ` +
      `byte ${sizeText(end)}: the copy would extend it to ${sizeText(end)} ` +
      `bytes. Is it the ${name === "pc" ? "PC" : "Mac"} file?`,
  ];
}

// What Copy would find, told beside it while both slots hold a file of
// their own and the kind of map data is chosen: a destination too short for
// its table, or how far the two tables are in step.
export function facts(layout, account, choice) {
  const { pc, mac, direction, variant } = choice;
  if (!variant || !account.has(pc) || !account.has(mac) || pc === mac) {
    return [];
  }
  const short = direction ? shortOf(layout, account, choice) : null;
  if (short !== null) {
    return [...short, " Copy asks before it goes on."];
  }
  const pcTable = tableOf(layout, "pc", variant);
  const macTable = tableOf(layout, "mac", variant);
  if (
    account.size(pc) < pcTable.start + pcTable.bytes ||
    account.size(mac) < macTable.start + macTable.bytes
  ) {
    return [];
  }
  const differing = differingRecords(
    layout,
    account.bytes(pc),
    pcTable,
    account.bytes(mac),
    macTable,
  );
  const count = layout.count;
  const kind = `With the ${VARIANT_NAMES[variant]} map data`;
  if (differing.length === 0) {
    return [`${kind}, the two files are in step: all ${count} map records are the same.`];
  }
  return [
    `${kind}, ${differing.length} of the ${count} map records differ between the two files: `,
    { list: recordsText(differing) },
    ".",
  ];
}

// Both kinds of map data side by side, while both slots hold a file of
// their own: how many records differ for each, so that the kind the PC file
// carries stands out where the person is unsure. Gives for each kind
// `{ kind, chosen, line }`, its words a message; none otherwise.
export function kindsFacts(layout, account, { pc, mac, variant }) {
  if (!account.has(pc) || !account.has(mac) || pc === mac) {
    return [];
  }
  const count = layout.count;
  return kindsCompared(layout, account.bytes(pc), account.bytes(mac)).map(
    ({ kind, fits, differing }) => {
      const chosen = kind === variant;
      const name = `${KIND_NAMES[kind]} map data${chosen ? ", the one chosen" : ""}: `;
      return {
        kind,
        chosen,
        line: [
          name +
            (fits
              ? `${differing.length} of ${count} records differ.`
              : "a file ends before its table, so it is not compared."),
        ],
      };
    },
  );
}

// Why Copy does not work now, or nothing where it does. `now`: the tool's
// state as the console has it, whether a copy is under way, the name of a
// slot's file still being read (or null), and the choice as for facts().
export function whyNot(account, { state, underWay, read, pc, mac, direction, variant }) {
  if (state === "ended") {
    return ["The session has ended: start again below the console."];
  }
  if (underWay || state === "working") {
    return ["The tool is working."];
  }
  if (read !== null) {
    return [{ name: read }, " is still being read: Copy works once it is in its slot."];
  }
  if (state !== "menu") {
    return [
      "The tool is in the middle of a dialogue typed at the console: finish it there, " +
        "and Copy works again once the tool is back at its menu.",
    ];
  }
  if (!account.has(pc) || !account.has(mac)) {
    return ["Choose the PC file and the Mac file first."];
  }
  if (pc === mac) {
    return [
      "The PC file and the Mac file are the same file, ",
      { name: pc },
      ": choose the other file in one of the slots.",
    ];
  }
  if (!direction || !variant) {
    return ["Choose the direction and the PC file's map data first."];
  }
  return [];
}

// The line Copy types at the tool's menu: the menu's answer for the
// direction, the two files' names in the tool's folder and the answer for
// the kind of map data.
export function copyLine(account, { pc, mac, direction, variant }) {
  return [
    MENU_ANSWER[direction],
    account.folderName(pc),
    account.folderName(mac),
    VARIANT_ANSWER[variant],
  ].join(" ");
}
