// The name a file is offered to the browser's downloads under: one every
// engine saves. Chromium cancels the download of a name of 245 to 255 bytes
// in UTF-8 (it saves it first under the name and ".crdownload", 11 bytes
// more, and a name has at most 255), and tells the page nothing: such a
// name is shortened to 244, its ending kept. Nothing here touches the page.

export const DOWNLOAD_NAME_BYTES = 244;

// An ending kept where the name is shortened: its dot and at most these
// bytes.
const ENDING_BYTES = 16;

const utf8Length = (text) => new TextEncoder().encode(text).length;

// The name to save `own` under: `{ name, shortened }`. Cut between whole
// characters, never inside one's UTF-8 bytes.
export function downloadName(own) {
  if (utf8Length(own) <= DOWNLOAD_NAME_BYTES) {
    return { name: own, shortened: false };
  }
  const dot = own.lastIndexOf(".");
  const ending = dot > 0 && utf8Length(own.slice(dot)) <= ENDING_BYTES ? own.slice(dot) : "";
  const stem = Array.from(ending ? own.slice(0, dot) : own);
  let room = DOWNLOAD_NAME_BYTES - utf8Length(ending);
  const kept = [];
  for (const character of stem) {
    room -= utf8Length(character);
    if (room < 0) {
      break;
    }
    kept.push(character);
  }
  return { name: kept.join("") + ending, shortened: true };
}

// The names a browser may save a download named `name` under where the
// downloads folder already holds one of that name: Chromium's "game (1).exe"
// and Firefox's "game(1).exe" (then 2, 3 and on).
export function numberedNames(name) {
  const dot = name.lastIndexOf(".");
  const [stem, ending] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ""];
  return [`${stem} (1)${ending}`, `${stem}(1)${ending}`];
}
