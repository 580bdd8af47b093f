"use strict";
// What the page works out about a file from its name or its bytes alone:
// the names the tool can take, a size as the page writes it, and the hash
// that tells whether the tool changed a file. Nothing here touches the page,
// so Node.js runs these as they are (tests/web/file-facts.test.mjs).

/* exported fileFacts */
const fileFacts = (() => {
  // The tool takes a name of one word of at most this many bytes; its name
  // field holds them and a terminating zero.
  const NAME_BYTES = 31;
  // What ends a word at the tool's prompts, and what no file name may hold.
  const UNTYPEABLE = /[ \t\n\v\f\r/\0]/;
  const UNTYPEABLE_RUNS = /[ \t\n\v\f\r/\0]+/g;

  function utf8Length(text) {
    return new TextEncoder().encode(text).length;
  }

  function typeable(name) {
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
  function folderNameFor(own, taken) {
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

  function sizeText(bytes) {
    return bytes.toLocaleString("en-US");
  }

  // Two 32-bit hashes of the bytes (FNV-1a and MurmurHash3 over 4-byte
  // words) and the length: a change within one word always alters it, and
  // two files of the same length that differ share it by a chance of about
  // one in 2^64. Keeping it in place of a copy keeps one copy of each file.
  function hashOf(bytes) {
    let a = 0x811c9dc5;
    let b = bytes.length;
    const words = bytes.length >>> 2;
    const view =
      bytes.byteOffset % 4 === 0 ? new Uint32Array(bytes.buffer, bytes.byteOffset, words) : null;
    const data = view ? null : new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
    for (let i = 0; i < words; i++) {
      const w = view ? view[i] : data.getUint32(i * 4, true);
      a = Math.imul(a ^ w, 0x01000193);
      let k = Math.imul(w, 0xcc9e2d51);
      k = Math.imul((k << 15) | (k >>> 17), 0x1b873593);
      b ^= k;
      b = (Math.imul((b << 13) | (b >>> 19), 5) + 0xe6546b64) | 0;
    }
    for (let i = words * 4; i < bytes.length; i++) {
      a = Math.imul(a ^ bytes[i], 0x01000193);
      b = Math.imul(b ^ bytes[i], 0x5bd1e995);
    }
    return (a >>> 0).toString(16) + "." + (b >>> 0).toString(16) + "." + bytes.length;
  }

  return { NAME_BYTES, typeable, folderNameFor, sizeText, hashOf };
})();
