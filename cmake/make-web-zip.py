#!/usr/bin/env python3
"""Makes the web edition's ZIP, the same bytes from the same files: entries
in name order under one folder, each file mode 0644, every time the one of
SOURCE_DATE_EPOCH if set, else 1 January 1980, and no extra fields.

Usage: make-web-zip.py ZIP FOLDER_IN_ZIP SOURCE_FOLDER FILE..."""
import os
import sys
import time
import zipfile

zip_path, top, source, *names = sys.argv[1:]
epoch = os.environ.get("SOURCE_DATE_EPOCH")
# ZIP times run from 1980 to 2107, in two-second steps.
stamp = time.gmtime(max(int(epoch), 315532800)) if epoch else time.gmtime(315532800)
date_time = stamp[:6]

with zipfile.ZipFile(zip_path + ".part", "w") as archive:
    folder = zipfile.ZipInfo(top + "/", date_time)
    folder.create_system = 3  # Unix, so that the modes below are read
    folder.external_attr = (0o40755 << 16) | 0x10
    archive.writestr(folder, b"")
    for name in sorted(names):
        with open(os.path.join(source, name), "rb") as file:
            data = file.read()
        entry = zipfile.ZipInfo(top + "/" + name, date_time)
        entry.create_system = 3
        entry.external_attr = 0o100644 << 16
        entry.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(entry, data, compresslevel=9)
os.replace(zip_path + ".part", zip_path)
