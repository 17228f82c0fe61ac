#!/usr/bin/env python3
"""Writes src/resources/resources.qrc from the files under src/resources.

Every entry is named without its file extension, except in dict and piano.
Only the two XML phone tables are stored compressed (zlib); everything else
is stored as it is, so readers take it in place from the executable.

    python3 tools/resources/gen_qrc.py [--check]
"""

import os
import re

from generator import RESOURCES as ROOT, run, write_text

# Folders of the bundle, in the order they are listed.
FOLDERS = ["dict", "piano", "img", "cursor", "res", "extra", "about"]
# Files that live beside the entries but are not part of the bundle.
SKIP = {"LICENSE-pinyin-data"}
KEEP_EXTENSION = {"dict", "piano"}
COMPRESSED = {("dict", "phone_set.xml"), ("dict", "sr_phone2tts.xml")}


def natural(name):
    """Sort key that puts 2.m4a before 10.m4a."""
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", name)]


def entries():
    """(prefix, alias, relative path, compressed) for every bundled file."""
    out = []
    for top in FOLDERS:
        for folder, _, files in sorted(os.walk(os.path.join(ROOT, top))):
            prefix = "/" + os.path.relpath(folder, ROOT).replace(os.sep, "/")
            for name in sorted(files, key=natural):
                if name in SKIP:
                    continue
                alias = name if top in KEEP_EXTENSION else os.path.splitext(name)[0]
                rel = os.path.relpath(os.path.join(folder, name), ROOT).replace(os.sep, "/")
                out.append((prefix, alias, rel, (top, name) in COMPRESSED))
    return out


def render():
    lines = ["<!DOCTYPE RCC>", '<RCC version="1.0">',
             "    <!-- Written by tools/resources/gen_qrc.py: run it again after adding a file. -->"]
    current = None
    for prefix, alias, rel, compressed in entries():
        if prefix != current:
            if current is not None:
                lines.append("    </qresource>")
            lines.append('    <qresource prefix="%s">' % prefix)
            current = prefix
        algorithm = "zlib" if compressed else "none"
        lines.append('        <file alias="%s" compression-algorithm="%s">%s</file>' % (alias, algorithm, rel))
    lines += ["    </qresource>", "</RCC>"]
    return "\n".join(lines) + "\n"


def write(root):
    return [write_text(root, "resources.qrc", render())]


if __name__ == "__main__":
    run(__doc__, write)
