"""What the resource generators share: where the bundle's sources are, and
the command line that writes the files or checks the committed ones."""

import argparse
import filecmp
import os
import shutil
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RESOURCES = os.path.join(REPO, "src", "resources")


def run(doc, write, tools=()):
    """Runs a generator. write(root) writes its files under root (the bundle's
    source folder, or a temporary one for --check) and returns their paths
    relative to root; tools are (program, Debian package) it needs."""
    parser = argparse.ArgumentParser(description=doc.strip().split("\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="generate into a temporary folder and compare with the committed files")
    args = parser.parse_args()
    for program, package in tools:
        if not shutil.which(program):
            sys.exit("%s is missing (Debian package %s)" % (program, package))
    if not args.check:
        written = write(RESOURCES)
        print("wrote %d file(s) under %s" % (len(written), os.path.relpath(RESOURCES, REPO)))
        return
    with tempfile.TemporaryDirectory() as tmp:
        differ = [rel for rel in write(tmp)
                  if not os.path.exists(os.path.join(RESOURCES, rel))
                  or not filecmp.cmp(os.path.join(tmp, rel), os.path.join(RESOURCES, rel), shallow=False)]
    if differ:
        sys.exit("differ from the committed files: " + ", ".join(sorted(differ)))
    print("the committed files match")


def write_text(root, rel, text):
    """Writes UTF-8 text with LF line ends; returns rel."""
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return rel
