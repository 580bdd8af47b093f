// What the page works out about a file from its name or its bytes alone:
// the names the tool can take, a size as the page writes it, whether two
// files hold the same bytes, and the names browsers save a file under.
// Nothing here touches the page: tests/web/file-facts.test.mjs imports it.

// The tool takes a name of one word of at most this many bytes; its name
// field holds them and a terminating zero.
export const NAME_BYTES = 31;
// The marks that turn the direction of the text after them (embeddings,
// overrides, isolates and the three marks): a name holding one reads as
// another, so the tool's folder has it under a name made without them.
const BIDI_CONTROLS = "\u200e\u200f\u061c\u202a-\u202e\u2066-\u2069";
// What ends a word at the tool's prompts, and what no file name may hold.
const UNTYPEABLE = new RegExp(`[ \\t\\n\\v\\f\\r/\\0${BIDI_CONTROLS}]`);
const UNTYPEABLE_RUNS = new RegExp(`[ \\t\\n\\v\\f\\r/\\0${BIDI_CONTROLS}]+`, "g");

const TURNING = new RegExp(`[${BIDI_CONTROLS}]`);

// Whether a name holds a mark that turns the text after it.
export const turns = (name) => TURNING.test(name);

function utf8Length(text) {
  return new TextEncoder().encode(text).length;
}

export function typeable(name) {
  return (
    name !== "" &&
    name !== "." &&
    name !== ".." &&
    !UNTYPEABLE.test(name) &&
    utf8Length(name) <= NAME_BYTES
  );
}

// The name a file goes into the tool's folder under: its own, composed as
// keyboards type it, or where the tool could not take that, a short one
// made from it. `taken(name)` says whether another file has that name.
export function folderNameFor(own, taken) {
  const composed = own.normalize("NFC");
  if (typeable(composed) && !taken(composed)) {
    return composed;
  }
  const plain = composed.replace(UNTYPEABLE_RUNS, "-").replace(/^\.+/, "") || "file";
  const dot = plain.lastIndexOf(".");
  const ending = dot > 0 && utf8Length(plain.slice(dot)) <= 8 ? plain.slice(dot) : "";
  const stem = Array.from(ending ? plain.slice(0, dot) : plain);
  for (let n = 1; ; n++) {
    const mark = n === 1 ? "" : "-" + n;
    const room = NAME_BYTES - utf8Length(mark + ending);
    const cut = stem.slice();
    while (utf8Length(cut.join("")) > room) {
      cut.pop();
    }
    const name = cut.join("") + mark + ending;
    if (typeable(name) && !taken(name)) {
      return name;
    }
  }
}

export function sizeText(bytes) {
  return bytes.toLocaleString("en-US");
}

// Whether two files hold the same bytes: compared four at a time where
// both start on a word (35 to 55 ms for 256 MiB in the three browsers),
// and stopped at the first difference. A hash cannot tell: two files of
// one hash are easily made.
export function sameBytes(a, b) {
  if (a === b) {
    return true;
  }
  if (a.length !== b.length) {
    return false;
  }
  let from = 0;
  if (a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0) {
    const words = a.length >>> 2;
    const x = new Uint32Array(a.buffer, a.byteOffset, words);
    const y = new Uint32Array(b.buffer, b.byteOffset, words);
    for (let i = 0; i < words; i++) {
      if (x[i] !== y[i]) {
        return false;
      }
    }
    from = words * 4;
  }
  for (let i = from; i < a.length; i++) {
    if (a[i] !== b[i]) {
      return false;
    }
  }
  return true;
}

// The names a download of a file named `name` is saved under where that
// is not its own, as Chromium and Firefox save it on Linux (tried in
// each): the characters Windows forbids, control characters and the
// marks that turn the text are replaced by "_"; Chromium drops the dots
// at either end and makes a blank there "_", Firefox drops both. And
// where Windows reserves the name (CON, NUL, COM1 and the like, with any
// ending), the name a browser there saves it under, with Chromium's "_"
// before it. Gives `{ elsewhere: [names], windows: name or null }`.
const FORBIDDEN = `[\\\\/:*?"<>|\\u0000-\\u001f\\u007f${BIDI_CONTROLS}]`;
const CHROMIUM_FORBIDDEN = new RegExp(FORBIDDEN, "gu");
const FIREFOX_FORBIDDEN = new RegExp(FORBIDDEN.replace("]", "%]"), "gu");
const WINDOWS_RESERVED = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\.|$)/i;
export function savedNames(name) {
  const chromium = name
    .replace(CHROMIUM_FORBIDDEN, "_")
    .replace(/^\.+|\.+$/g, "")
    .replace(/^\s|\s$/g, "_");
  const firefox = name.replace(FIREFOX_FORBIDDEN, "_").replace(/^[\s.]+|[\s.]+$/g, "");
  const elsewhere = [];
  for (const saved of [chromium || "download", firefox]) {
    if (saved !== "" && saved !== name && !elsewhere.includes(saved)) {
      elsewhere.push(saved);
    }
  }
  return { elsewhere, windows: WINDOWS_RESERVED.test(name) ? "_" + name : null };
}
