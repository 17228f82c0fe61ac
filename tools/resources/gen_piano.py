#!/usr/bin/env python3
"""Writes the 73 note-preview samples src/resources/piano/1.m4a ... 73.m4a.

Sample i sounds MIDI key i + 23 (the audio engine plays key k from slot
k - 24), equal temperament with A4 = 440 Hz: a plucked tone (fast attack,
exponential decay, the upper partials dying sooner, a short fade to silence
at the end), 0.6 s, two channels, 44,100 Hz, AAC at 64 kbit/s in an MPEG-4
file of brand "M4A ". The ffmpeg tool computes and encodes the tone with its
bit-exact switches, so the same ffmpeg gives the same bytes.

    python3 tools/resources/gen_piano.py [--check]
"""

import os
import subprocess

from generator import run

COUNT = 73
FIRST_KEY = 24          # key of sample 1
SECONDS = 0.6
RATE = 44100
FADE = 0.06             # seconds of linear fade to silence at the end
PEAK = 0.45
# Partials (multiple of the fundamental, amplitude, extra decay per second).
# The weighted sum n * a of the upper partials stays below the fundamental's
# amplitude, so the wave crosses zero upwards once per period.
PARTIALS = [(1, 1.0, 0.0), (2, 0.2, 3.0), (3, 0.08, 6.0), (4, 0.04, 9.0)]


def frequency(key):
    return 440.0 * 2.0 ** ((key - 69) / 12.0)


def expression(key):
    f = frequency(key)
    # Low strings ring longer than high ones.
    decay = 2.0 + 4.0 * (key - FIRST_KEY) / (COUNT - 1)
    tone = "+".join("%g*exp(-%g*t)*sin(%d*2*PI*%.6f*t)" % (a, extra, n, f) for n, a, extra in PARTIALS)
    envelope = "(1-exp(-t/0.004))*exp(-%g*t)*min(1,(%g-t)/%g)" % (decay, SECONDS, FADE)
    return "%g*%s*(%s)" % (PEAK / sum(a for _, a, _ in PARTIALS), envelope, tone)


def write_sample(index, path):
    expr = expression(index + FIRST_KEY - 1)
    cmd = [
        "ffmpeg", "-nostdin", "-loglevel", "error", "-y",
        "-f", "lavfi", "-i", "aevalsrc=exprs='%s|%s':s=%d:d=%g" % (expr, expr, RATE, SECONDS),
        "-c:a", "aac", "-b:a", "64k", "-ac", "2", "-ar", str(RATE),
        "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:a", "+bitexact",
        "-brand", "M4A ", "-f", "mp4", path,
    ]
    subprocess.run(cmd, check=True)


def write(root):
    os.makedirs(os.path.join(root, "piano"), exist_ok=True)
    written = []
    for i in range(1, COUNT + 1):
        rel = os.path.join("piano", "%d.m4a" % i)
        write_sample(i, os.path.join(root, rel))
        written.append(rel)
    return written


if __name__ == "__main__":
    run(__doc__, write, tools=[("ffmpeg", "ffmpeg")])
