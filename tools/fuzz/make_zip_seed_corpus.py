#!/usr/bin/env python3
"""Writes a small seed corpus for fuzz_template_archive: ZIP archives with
folders, stored and deflated files, UTF-8 names and the unsafe names the
unpacker must refuse. Usage: make_zip_seed_corpus.py <folder>"""

import os
import sys
import zipfile

FIXED = (2024, 1, 1, 0, 0, 0)


def archive(path, entries, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", method) as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name, FIXED), data)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    template = [("template_projects_v1/", b""),
                ("template_projects_v1/template_projects_v1_config.json", b'[{"name": "a", "sort": 0}]'),
                ("template_projects_v1/a/", b""), ("template_projects_v1/a/a.vynp3", b"x" * 100),
                ("template_projects_v1/a/audio/", b"")]
    archive(os.path.join(out, "template.zip"), template)
    archive(os.path.join(out, "stored.zip"), template, zipfile.ZIP_STORED)
    archive(os.path.join(out, "utf8.zip"), [("模板/晚风.vynp3", b"song")])
    archive(os.path.join(out, "parent.zip"), template + [("template_projects_v1/../../x", b"x")])
    archive(os.path.join(out, "absolute.zip"), [("/tmp/x", b"x")])
    archive(os.path.join(out, "backslash.zip"), [("a\\..\\..\\x", b"x")])
    archive(os.path.join(out, "empty.zip"), [])


if __name__ == "__main__":
    main()
