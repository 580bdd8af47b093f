#!/usr/bin/env python3
"""Writes a WebAssembly file as a script that decodes its bytes from base64
and compiles them, for a page that must not fetch them: mapDataToolWasm is
the compiled WebAssembly.Module. The page runs this script first, in its
head, so that the module is compiled while the rest of the page loads. It
compiles at once rather than through WebAssembly.compile: Firefox and
WebKit settle that promise only once the page's scripts have run, later
than the few milliseconds the compiling takes."""
import base64
import sys

wasm_path, script_path = sys.argv[1:]
with open(wasm_path, "rb") as wasm:
    text = base64.b64encode(wasm.read()).decode("ascii")
with open(script_path, "w", encoding="ascii", newline="\n") as script:
    script.write(
        '"use strict";\n'
        "var mapDataToolWasm = (() => {\n"
        '  const text = atob("' + text + '");\n'
        "  const bytes = new Uint8Array(text.length);\n"
        "  for (let i = 0; i < text.length; i++) {\n"
        "    bytes[i] = text.charCodeAt(i);\n"
        "  }\n"
        "  return new WebAssembly.Module(bytes);\n"
        "})();\n"
    )
