// The bytes of the browser tests' files: made the same way here and in the
// page, so that no megabytes cross between the two (run.mjs hands the page
// this function's text, with in-page.mjs's functions). Each byte comes from
// a xorshift generator, so every record differs from every other.
export function fixtureBytes(size, seed) {
  const bytes = new Uint8Array(size);
  let x = (seed * 2654435761) >>> 0 || 1;
  for (let i = 0; i < size; i++) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    x >>>= 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}

/// The bytes of a file the cases give: fixtureBytes(size, seed), where each
/// of its `copies`, [at, length, file, from], then holds the `length` bytes
/// of the fixture `file` from `from`: records made the same in two files.
/// A `program` starts as a Windows program does: "MZ", and at 0x3C the
/// place of its "PE\0\0" header, 0x80.
export function fixtureOf(file) {
  const bytes = fixtureBytes(file.size, file.seed);
  if (file.program) {
    bytes.set([0x4d, 0x5a]);
    bytes.set([0x80, 0, 0, 0], 0x3c);
    bytes.set([0x50, 0x45, 0, 0], 0x80);
  }
  const sources = new Map();
  for (const [at, length, other, from] of file.copies || []) {
    const key = JSON.stringify(other);
    if (!sources.has(key)) sources.set(key, fixtureOf(other));
    bytes.set(sources.get(key).subarray(from, from + length), at);
  }
  return bytes;
}
