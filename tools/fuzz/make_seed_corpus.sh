#!/bin/sh
# Writes a small seed corpus for fuzz_decode_memory and fuzz_import_audio:
# short tones in every container the decoder meets, an MP3 that states no
# length (no Info frame, no tag), a WAV and an MP3 whose headers claim hours, a WAV whose header would cost gigabytes, and the lists
# an audio file must not be read as (an HLS playlist and a concat list naming
# one of the tones).
# Usage: make_seed_corpus.sh <folder>
set -eu
out=${1:?usage: $0 <folder>}
mkdir -p "$out"
tone() {  # tone <name> <channels> [ffmpeg output options...]
    name=$1; ch=$2; shift 2
    expr="0.5*sin(2*PI*440*t)"
    i=1; all=$expr
    while [ $i -lt "$ch" ]; do all="$all|$expr"; i=$((i + 1)); done
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "aevalsrc=$all:s=22050:d=0.1" "$@" "$out/$name"
}
tone mono.wav 1
tone stereo24.wav 2 -c:a pcm_s24le
tone float.wav 1 -c:a pcm_f32le
tone mono.flac 1
tone six.flac 6
tone stereo.mp3 2
tone plain.mp3 2 -write_xing 0 -id3v2_version 0
tone mono.ogg 1
tone stereo.m4a 2
tone faststart.m4a 1 -movflags +faststart
tone live.mka 1 -c:a flac -live 1
tone mono.opus 1
tone stereo.mp2 2
tone mono.aiff 1
printf '#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nmono.wav\n#EXT-X-ENDLIST\n' > "$out/playlist.wav"
printf 'ffconcat version 1.0\nfile mono.wav\n' > "$out/concat.wav"
# mono.wav with a data size and a 'fact' chunk of 3 h at 22050 Hz
# (238140000 frames, 476280000 bytes) in front of its 0.1 s of samples.
python3 - "$out" <<'PY'
import struct, sys
wav = open(sys.argv[1] + "/mono.wav", "rb").read()
fmt = wav[wav.find(b"fmt "):][:24]
pcm = wav[wav.find(b"data") + 8:]
frames = 3 * 3600 * 22050
fact = b"fact" + struct.pack("<II", 4, frames)
body = b"WAVE" + fmt + fact + b"data" + struct.pack("<I", frames * 2) + pcm
open(sys.argv[1] + "/three_hours.wav", "wb").write(b"RIFF" + struct.pack("<I", 4 + 24 + 12 + 8 + frames * 2) + body)
PY
# 5.8 KB of 16-bit samples behind a header of 1,577,080,354 Hz (22050 with
# its highest byte changed) whose INFO list holds an entry claiming 1.3 GB.
python3 - "$out" <<'PY'
import struct, sys
rate = 1577080354
info = b"INFO" + b"ISFT" + struct.pack("<I", 0x4F000000) + b"Lavf59.27.100\0"
lst = b"LIST" + struct.pack("<I", 0x50000000) + info
fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2 % 2**32, 2, 16)
pcm = bytes((i * 37) & 0xFF for i in range(5800))
body = b"WAVE" + fmt + lst + b"data" + struct.pack("<I", len(pcm)) + pcm
open(sys.argv[1] + "/costly_header.wav", "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
# stereo.mp3 whose Info frame's count claims 5 h 54 min (MPEG-2 frames of
# 576 samples at 22050 Hz).
python3 - "$out" <<'PY'
import struct, sys
mp3 = bytearray(open(sys.argv[1] + "/stereo.mp3", "rb").read())
at = max(mp3.find(b"Info"), mp3.find(b"Xing"))
if at >= 0 and mp3[at + 7] & 1:
    mp3[at + 8:at + 12] = struct.pack(">I", (5 * 3600 + 54 * 60) * 22050 // 576)
    open(sys.argv[1] + "/six_hours.mp3", "wb").write(mp3)
PY
