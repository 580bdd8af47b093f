#!/usr/bin/env python3
"""Writes the page as one file: index.html with its stylesheet and scripts
in it, where it names them by <link rel="stylesheet" href="NAME"> and
<script src="NAME"></script>. Opened from file:// each file the page loads
costs a browser a wait of some milliseconds; the page's parts stay files of
their own in the sources. The content security policy allows exactly those
texts: 'self' in its script-src and style-src becomes each text's SHA-256.

Usage: inline-page.py OUTPUT INDEX NAME=PATH..."""
import base64
import hashlib
import os
import re
import sys

output_path, index_path, *given = sys.argv[1:]
paths = dict(item.split("=", 1) for item in given)
with open(index_path, encoding="utf-8", newline="") as index:
    page = index.read()

hashes = {"script": [], "style": []}


def inlined(kind, name):
    if name not in paths:
        sys.exit(f"{index_path} loads {name}, which was not given")
    with open(paths.pop(name), encoding="utf-8", newline="") as part:
        text = part.read()
    # Inside the element, the first of these would end it or change how
    # the rest is read.
    for ending in ("</script", "</style", "<!--"):
        if ending in text.lower():
            sys.exit(f"{name} holds {ending!r}, so it cannot stand inside the page")
    digest = base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii")
    hashes[kind].append(f"'sha256-{digest}'")
    return f"<{kind}>{text}</{kind}>"


page = re.sub(r'<link rel="stylesheet" href="([^"]+)">',
              lambda m: inlined("style", m.group(1)), page)
page = re.sub(r'<script src="([^"]+)"></script>', lambda m: inlined("script", m.group(1)), page)
if paths:
    sys.exit(f"{index_path} does not load {', '.join(paths)}")
for kind in ("script", "style"):
    allowed = f"{kind}-src 'self'"
    if page.count(allowed) != 1:
        sys.exit(f"{index_path}'s content security policy should hold {allowed} once")
    page = page.replace(allowed, f"{kind}-src " + " ".join(hashes[kind]))
with open(output_path + ".part", "w", encoding="utf-8", newline="") as out:
    out.write(page)
os.replace(output_path + ".part", output_path)
