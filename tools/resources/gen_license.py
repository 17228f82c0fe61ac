#!/usr/bin/env python3
"""Writes the licence notice src/resources/about/license (UTF-8).

One section per third-party component the program links: its name, the
Debian package it comes from, the licence and the copyright lines of the
package's main paragraph, all read from /usr/share/doc/<package>/copyright
(machine-readable files: the "Files: *" paragraph, else the first "Files:"
one; older free-form files: the lines after "Copyright:"). Then the notice of
the lyric data in src/resources/dict. Run it on a machine where the packages
of tools/install-deps.sh are installed:

    python3 tools/resources/gen_license.py [--check]
"""

import os
import re
import sys

from generator import RESOURCES, run, write_text

PINYIN_NOTICE = os.path.join(RESOURCES, "dict", "LICENSE-pinyin-data")

MAX_COPYRIGHT_LINES = 6

# (component, Debian package, keep: a pattern that picks the copyright lines
# that name the project itself when the package lists hundreds of authors,
# licence for the free-form files that name none in a field)
COMPONENTS = [
    ("Qt 6 (Core, Gui, Widgets, Network, Sql, Xml)", "libqt6core6", None, None),
    ("Qt 6 Core 5 Compatibility", "libqt6core5compat6", None, None),
    ("Qt 6 SVG (image and icon plugins)", "libqt6svg6", None, None),
    ("FFmpeg (libavformat, libavcodec, libswresample, libavutil)", "libavcodec59",
     r"Bellard|Niedermayer|FFmpeg project", None),
    ("JUCE", "juce-modules-source-data", None, None),
    ("gRPC", "libgrpc29", r"Google", None),
    ("Protocol Buffers", "libprotobuf32", None, None),
    ("Abseil", "libabsl20220623", None, None),
    ("c-ares", "libc-ares2", None, "MIT"),
    ("zlib", "zlib1g", None, None),
    ("OpenSSL", "libssl3", None, None),
    ("QuaZip", "libquazip1-qt6-1", None, None),
    ("SoundTouch", "libsoundtouch1", None, None),
    ("QR Code generator library", "libqrcodegencpp1", None, None),
    ("UTF8-CPP", "libutfcpp-dev", None, None),
    ("glog", "libgoogle-glog0v6", None, None),
    ("gflags", "libgflags2.2", None, None),
    ("SQLite", "libsqlite3-0", None, None),
    ("libpng", "libpng16-16", None, None),
    ("libjpeg-turbo", "libjpeg62-turbo", None, None),
    ("FreeType", "libfreetype6", None, None),
    ("Fontconfig", "libfontconfig1", None, "MIT (Keith Packard)"),
    ("ALSA library", "libasound2", None, None),
]


def paragraphs(text):
    return [p for p in re.split(r"\n[ \t]*\n", text) if p.strip()]


def fields(paragraph):
    """Field name -> list of its lines (first line's value, then continuations)."""
    out = {}
    name = None
    for line in paragraph.split("\n"):
        m = re.match(r"^([A-Za-z-]+):(.*)$", line)
        if m and not line[0].isspace():
            name = m.group(1)
            out[name] = [m.group(2).strip()]
        elif name and line[:1].isspace():
            out[name].append(line.strip())
    return out


def read_copyright(package, keep, licence):
    path = "/usr/share/doc/%s/copyright" % package
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    parts = paragraphs(text)
    main = None
    if text.startswith("Format:"):
        files = [fields(p) for p in parts if p.startswith("Files:")]
        main = next((f for f in files if f["Files"][0] == "*"), files[0] if files else None)
    if main and "Copyright" in main:
        lines = [l for l in main["Copyright"] if l and l != "."]
        licence = licence or main.get("License", [""])[0]
    else:
        # Free-form file: the lines after "Copyright:" up to the first blank
        # line that follows some text.
        lines = []
        block = text.split("Copyright:", 1)[1] if "Copyright:" in text else ""
        for line in block.split("\n"):
            if line.strip():
                lines.append(" ".join(line.split()))
            elif lines:
                break
    lines = [re.sub(r"^(Copyright\s*)?(\(C\)|©)\s*", "", l, flags=re.I) for l in lines]
    if keep:
        lines = [l for l in lines if re.search(keep, l)]
    more = len(lines) > MAX_COPYRIGHT_LINES
    lines = lines[:MAX_COPYRIGHT_LINES]
    return lines, licence, more, path


def render():
    out = ["Vynoa 第三方软件许可声明 / Third-party software notices", "",
           "Vynoa uses the following components, each under its own licence. Their full",
           "licence texts and complete copyright lists are in the copyright files of the",
           "Debian packages named below (/usr/share/doc/<package>/copyright).", ""]
    for name, package, keep, licence in COMPONENTS:
        lines, licence, more, path = read_copyright(package, keep, licence)
        out.append("-" * 78)
        out.append(name)
        out.append("Debian package: %s" % package)
        out.append("Licence: %s" % licence)
        for i, line in enumerate(lines):
            mark = "(C) " if line[:1].isdigit() else ""
            out.append(("Copyright: " if i == 0 else "           ") + mark + line)
        if more:
            out.append("           and others: see %s" % path)
        out.append("")
    out.append("-" * 78)
    out.append("Lyric data (the pronunciation dictionary)")
    out.append("")
    with open(PINYIN_NOTICE, encoding="utf-8") as f:
        out.append(f.read().rstrip("\n"))
    return "\n".join(out) + "\n"


def write(root):
    for _, package, _, _ in COMPONENTS:
        if not os.path.exists("/usr/share/doc/%s/copyright" % package):
            sys.exit("%s is not installed (tools/install-deps.sh)" % package)
    return [write_text(root, os.path.join("about", "license"), render())]


if __name__ == "__main__":
    run(__doc__, write)
