#!/usr/bin/env python3
"""Joins the page's scripts, in the order given, into one script, which
the page holds as one element where it would hold each: every file begins
with "use strict", and so does the whole, the first file's. Lines that hold
only a comment, blank lines and the indentation of the others are left out:
they are a third of the scripts, which the page carries to every browser
that opens it.

Usage: join-scripts.py OUTPUT SCRIPT..."""
import os
import re
import sys

COMMENT_LINE = re.compile(r"^[ \t]*//")


def compacted(text):
    """`text` without its lines that hold only a // comment, its blank lines
    and the indentation of the rest, but where a line is text inside a
    template literal. Every line kept ends where it ended."""
    kept = []
    in_template = False
    for line in text.splitlines(keepends=True):
        if in_template:
            kept.append(line)
        elif COMMENT_LINE.match(line) or line.strip() == "":
            continue
        else:
            kept.append(line.lstrip(" \t"))
        in_template ^= line.count("`") % 2 == 1
    return "".join(kept)


output_path, *script_paths = sys.argv[1:]
parts = []
for path in script_paths:
    with open(path, encoding="utf-8", newline="") as script:
        text = script.read()
    if not text.startswith('"use strict";'):
        sys.exit(f"{path} does not begin with \"use strict\";")
    text = compacted(text)
    parts.append(text if text.endswith("\n") else text + "\n")
with open(output_path + ".part", "w", encoding="utf-8", newline="\n") as joined:
    joined.write("".join(parts))
os.replace(output_path + ".part", output_path)
