#!/usr/bin/env python3
"""Writes a WebAssembly file as a script that sets mapDataToolWasm to its
bytes in base64, for a page that must not fetch them."""
import base64
import sys

wasm_path, script_path = sys.argv[1:]
with open(wasm_path, "rb") as wasm:
    text = base64.b64encode(wasm.read()).decode("ascii")
with open(script_path, "w", encoding="ascii", newline="\n") as script:
    script.write('"use strict";\nvar mapDataToolWasm = "' + text + '";\n')
