#!/bin/sh
# Writes a small seed corpus for fuzz_decode_memory and fuzz_import_audio:
# short tones in every container the decoder meets, a WAV whose header claims
# three hours, and the lists an audio file must not be read as (an HLS
# playlist and a concat list naming one of the tones).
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
