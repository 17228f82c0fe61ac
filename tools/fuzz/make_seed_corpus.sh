#!/bin/sh
# Writes a small seed corpus for fuzz_decode_memory: short tones in every
# container the decoder meets. Usage: make_seed_corpus.sh <folder>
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
