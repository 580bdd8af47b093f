// Which map records differ between two tables, for each kind of map data
// the PC file may carry, and a list of records as a person reads it. The
// tables' places come from the tool's own layout (`layout`, as the build
// takes it from src/maptable/map_layout.h), never from numbers of their
// own here. Nothing here touches the page.

// The kinds of map data, in the order the tool asks for them, and their
// names in the page's words.
export const KINDS = ["original", "ostrel"];
export const KIND_NAMES = { original: "Original", ostrel: "Ostrel" };

// Where the table of slot `name`'s file ("pc" or "mac") lies for the kind
// of map data: its start, the bytes from one record to the next, and the
// bytes it covers.
export function tableOf(layout, name, kind) {
  return name === "pc"
    ? { start: layout.pcTableStart[kind], stride: layout.pcSlotBytes, bytes: layout.pcTableBytes }
    : { start: layout.macTableStart, stride: layout.recordBytes, bytes: layout.macTableBytes };
}

// The records, numbered from 0, that differ between the table `one` in the
// bytes `a` and the table `other` in `b`; a record cut short by a file's end
// differs.
export function differingRecords(layout, a, one, b, other) {
  const { count, recordBytes } = layout;
  const differing = [];
  for (let i = 0; i < count; i++) {
    const x = one.start + one.stride * i;
    const y = other.start + other.stride * i;
    let same = x + recordBytes <= a.length && y + recordBytes <= b.length;
    for (let k = 0; same && k < recordBytes; k++) {
      same = a[x + k] === b[y + k];
    }
    if (!same) {
      differing.push(i);
    }
  }
  return differing;
}

// For each kind of map data, how the PC file's table of that kind and the
// Mac file's compare: `{ kind, fits, differing }`, where `fits` says whether
// both files hold the whole of their tables (a table cut short is not
// compared: `differing` is then null).
export function kindsCompared(layout, pc, mac) {
  const macTable = tableOf(layout, "mac");
  const macFits = mac.length >= macTable.start + macTable.bytes;
  return KINDS.map((kind) => {
    const pcTable = tableOf(layout, "pc", kind);
    const fits = macFits && pc.length >= pcTable.start + pcTable.bytes;
    return {
      kind,
      fits,
      differing: fits ? differingRecords(layout, pc, pcTable, mac, macTable) : null,
    };
  });
}

// Runs of consecutive records, as [first, last] of the numbers given.
function runs(numbers) {
  const found = [];
  for (const n of numbers) {
    const last = found[found.length - 1];
    if (last && n === last[1] + 1) {
      last[1] = n;
    } else {
      found.push([n, n]);
    }
  }
  return found;
}

// At most this many runs are named; the records past them are counted.
// Five runs of three-digit numbers stay on one line of a phone's width.
export const RUNS_NAMED = 5;

// The records numbered from 0 in `records` (ascending), as a person counts
// them, from 1, in runs: "records 1–12, 40 and 77", "record 5". Past the
// first few runs, the rest are counted: "… and 30 more". Two records in a
// row are named each, a run of three or more as its ends.
export function recordsText(records) {
  if (records.length === 0) {
    return "no records";
  }
  const pieces = [];
  for (const [first, last] of runs(records.map((i) => i + 1))) {
    if (last === first) {
      pieces.push([`${first}`, 1]);
    } else if (last === first + 1) {
      pieces.push([`${first}`, 1], [`${last}`, 1]);
    } else {
      pieces.push([`${first}\u2013${last}`, last - first + 1]);
    }
  }
  const named = pieces.slice(0, RUNS_NAMED);
  const more = pieces.slice(RUNS_NAMED).reduce((sum, [, size]) => sum + size, 0);
  const words = named.map(([text]) => text);
  if (more > 0) {
    words.push(`${more} more`);
  }
  const list =
    words.length === 1 ? words[0] : `${words.slice(0, -1).join(", ")} and ${words.at(-1)}`;
  return `${records.length === 1 ? "record" : "records"} ${list}`;
}
