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

# The calls the page answers (web/tool-run.js): a WebAssembly that asks
# for more would not start.
ANSWERED = {("wasi_snapshot_preview1", name) for name in (
    "fd_close", "fd_fdstat_get", "fd_fdstat_set_flags", "fd_prestat_dir_name",
    "fd_prestat_get", "fd_read", "fd_seek", "fd_write", "path_open", "proc_exit")}


def imports(module):
    """The (module, name) of each import of a WebAssembly module."""
    at = 8  # past the magic number and the version

    def number():
        nonlocal at
        value = shift = 0
        while True:
            byte = module[at]
            at += 1
            value |= (byte & 0x7F) << shift
            shift += 7
            if byte < 0x80:
                return value

    def name():
        nonlocal at
        length = number()
        at += length
        return module[at - length:at].decode("utf-8")

    while at < len(module):
        section = module[at]
        at += 1
        end = number() + at
        if section == 2:
            found = []
            for _ in range(number()):
                found.append((name(), name()))
                kind = module[at]
                at += 1
                if kind != 0:
                    sys.exit(f"{wasm_path} imports {found[-1]}, which is no function")
                number()  # its type
            return found
        at = end
    return []


wasm_path, script_path = sys.argv[1:]
with open(wasm_path, "rb") as wasm:
    module = wasm.read()
unanswered = sorted(set(imports(module)) - ANSWERED)
if unanswered:
    sys.exit(f"{wasm_path} calls {unanswered}, which web/tool-run.js does not answer")
text = base64.b64encode(module).decode("ascii")
# Decoded in one call where the browser can: a loop over the text of atob
# takes a few milliseconds more. Written compact, as the page carries it to
# every browser that opens it.
with open(script_path, "w", encoding="ascii", newline="\n") as script:
    script.write(
        '"use strict";var mapDataToolWasm=(()=>{const base64 = "' + text + '";'
        "if(Uint8Array.fromBase64)return new WebAssembly.Module(Uint8Array.fromBase64(base64));"
        "const t=atob(base64),b=new Uint8Array(t.length);"
        "for(let i=0;i<t.length;i++)b[i]=t.charCodeAt(i);"
        "return new WebAssembly.Module(b)})();\n"
    )
