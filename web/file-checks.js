// What a slot's file looks like, from its bytes alone, and what the page
// says of the two slots' files: the PC file is a Windows program, the Mac
// file is not. People most often give the page the wrong file (the other
// version's, the output given back, the two swapped), so the page says so
// and asks before it writes into one, but refuses nothing: a person may
// know better. Nothing here touches the page.

// A Windows program starts with "MZ"; the 32-bit little-endian number at
// 0x3C gives where its "PE\0\0" header starts, inside the file.
const PE_OFFSET_AT = 0x3c;
const PE_SIGNATURE = [0x50, 0x45, 0, 0];

// Whether `bytes` are a Windows program. Reads five numbers however long
// the file is.
export function isWindowsProgram(bytes) {
  if (bytes.length < PE_OFFSET_AT + 4 || bytes[0] !== 0x4d || bytes[1] !== 0x5a) {
    return false;
  }
  const at =
    bytes[PE_OFFSET_AT] |
    (bytes[PE_OFFSET_AT + 1] << 8) |
    (bytes[PE_OFFSET_AT + 2] << 16) |
    (bytes[PE_OFFSET_AT + 3] << 24);
  // Taken as signed, as a program loader takes it: one past 2 GiB is none.
  if (at < 0 || at + PE_SIGNATURE.length > bytes.length) {
    return false;
  }
  return PE_SIGNATURE.every((byte, i) => bytes[at + i] === byte);
}

// The slots' files as oddness() and oddWords() take them, from the
// folder's `account` (web/folder-account.js) and the slots' files by their
// own names.
export function slotFiles(account, { pc, mac }) {
  const look = (own) =>
    account.has(own) ? { own, windows: isWindowsProgram(account.bytes(own)) } : null;
  // The same file in both slots is told as such (web/copy-facts.js).
  return pc === mac ? { pc: null, mac: null } : { pc: look(pc), mac: look(mac) };
}

// What is odd about the slots' files, from `pc` and `mac`: each null (an
// empty slot) or `{ own, windows }`, its own name and whether it is a
// Windows program. Gives `{ pc, mac, swapped }`: whether each looks like the
// other slot's file, and whether both do.
export function oddness({ pc, mac }) {
  const pcOdd = pc !== null && !pc.windows;
  const macOdd = mac !== null && mac.windows;
  return { pc: pcOdd, mac: macOdd, swapped: pcOdd && macOdd };
}

// The words beside Copy about the slots' files, a message: a list of parts,
// the page's words as text and each name as `{ name }`; none where they look
// as they should.
export function oddWords(slots) {
  const odd = oddness(slots);
  if (odd.swapped) {
    return [
      "The two files look swapped: ",
      { name: slots.pc.own },
      " in the PC file slot is no Windows program, and ",
      { name: slots.mac.own },
      " in the Mac file slot is one. Swap them if they are.",
    ];
  }
  if (odd.pc) {
    return [
      { name: slots.pc.own },
      " in the PC file slot is no Windows program: it does not look like the PC file.",
    ];
  }
  if (odd.mac) {
    return [
      { name: slots.mac.own },
      " in the Mac file slot is a Windows program: it looks like the PC file.",
    ];
  }
  return [];
}

// The slots two files given together go into where both slots are empty:
// `files`, each `{ own, windows }`. One Windows program and one other file
// go to the slots they look like; gives `{ pc, mac }` (their own names), or
// null where the two cannot be told apart so.
export function placeByKind(files, { pc, mac }) {
  if (pc !== null || mac !== null || files.length !== 2) {
    return null;
  }
  const programs = files.filter((file) => file.windows);
  const others = files.filter((file) => !file.windows);
  if (programs.length !== 1 || others.length !== 1 || programs[0].own === others[0].own) {
    return null;
  }
  return { pc: programs[0].own, mac: others[0].own };
}
