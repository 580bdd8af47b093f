#!/usr/bin/env python3
"""Joins the page's scripts, in the order given, into one script, which
the page holds as one element where it would hold each: every file begins
with "use strict", and so does the whole, the first file's.

Usage: join-scripts.py OUTPUT SCRIPT..."""
import os
import sys

output_path, *script_paths = sys.argv[1:]
parts = []
for path in script_paths:
    with open(path, encoding="utf-8", newline="") as script:
        text = script.read()
    if not text.startswith('"use strict";'):
        sys.exit(f"{path} does not begin with \"use strict\";")
    parts.append(text if text.endswith("\n") else text + "\n")
with open(output_path + ".part", "w", encoding="utf-8", newline="\n") as joined:
    joined.write("".join(parts))
os.replace(output_path + ".part", output_path)
