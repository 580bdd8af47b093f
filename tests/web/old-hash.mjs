// The hash the page once told files apart by, and how to make two files of
// it: for the cases that show sameness is now decided by the bytes.

function murmurStep(b, w) {
  let k = Math.imul(w, 0xcc9e2d51);
  k = Math.imul((k << 15) | (k >>> 17), 0x1b873593);
  b ^= k;
  return (Math.imul((b << 13) | (b >>> 19), 5) + 0xe6546b64) | 0;
}

/// A hash of 64 bits over 4-byte words, FNV-1a and MurmurHash3 side by
/// side, with the length.
export function wordHash(bytes) {
  let a = 0x811c9dc5;
  let b = bytes.length;
  const words = bytes.length >>> 2;
  const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  for (let i = 0; i < words; i++) {
    const w = data.getUint32(i * 4, true);
    a = Math.imul(a ^ w, 0x01000193);
    b = murmurStep(b, w);
  }
  for (let i = words * 4; i < bytes.length; i++) {
    a = Math.imul(a ^ bytes[i], 0x01000193);
    b = Math.imul(b ^ bytes[i], 0x5bd1e995);
  }
  return `${(a >>> 0).toString(16)}.${(b >>> 0).toString(16)}.${bytes.length}`;
}

/// Two pairs of 32-bit words that, put at the words `word` and `word + 1`
/// of `bytes`, give it the same wordHash. FNV-1a's state after the two
/// words is kept by solving for the second, as an xor then a multiplication
/// by an odd number undo; MurmurHash3's state after them is 32 bits, which
/// two of some 80,000 first words share (the birthday bound).
export function collidingWords(bytes, word) {
  const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  let a = 0x811c9dc5;
  let b = bytes.length;
  for (let i = 0; i < word; i++) {
    const w = data.getUint32(i * 4, true);
    a = Math.imul(a ^ w, 0x01000193);
    b = murmurStep(b, w);
  }
  const between = Math.imul(a ^ data.getUint32(word * 4, true), 0x01000193) ^ data.getUint32(word * 4 + 4, true);
  const seen = new Map();
  for (let first = 0; ; first++) {
    const second = (between ^ Math.imul(a ^ first, 0x01000193)) >>> 0;
    const end = murmurStep(murmurStep(b, first), second);
    if (seen.has(end)) {
      return [seen.get(end), [first, second]];
    }
    seen.set(end, [first, second]);
  }
}
