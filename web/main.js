// The page's one script: its parts, each a module, bundled by esbuild into
// the script at the end of the page's body (cmake/web-edition.cmake).
// `mapDataToolWasm` is the WebAssembly the script in the page's head
// compiled while the rest of the page loaded (cmake/embed-wasm.py): the one
// name the page's two scripts share.

import * as toolConsole from "./console.js";
import * as dragAndDrop from "./drag.js";
import * as folder from "./folder.js";
import * as guidedCopy from "./guided.js";
import { startPage } from "./page.js";
import * as saving from "./saving.js";
import * as toolRun from "./tool-run.js";

startPage({
  wasm: globalThis.mapDataToolWasm,
  toolRun,
  toolConsole,
  folder,
  guidedCopy,
  saving,
  dragAndDrop,
});
