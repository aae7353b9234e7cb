#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# PCM re-formatting speed against sox doing the same work: one 200 MB WAV to 8-bit mono without
# dither (VLK's 16 to 8-bit step truncates; sox -D turns its dither off), and 200 short files as
# one batch on each side: one vlkconvert run (one file per core) against GNU parallel running
# one sox per file, one per core. The batch figure still includes sox's 200 process start-ups,
# which one run of ours does not pay; the line after it shows what they cost.
source "$(dirname "$0")/lib.sh"
bench_begin

# 200 MB of 16-bit stereo at 44.1 kHz is about 19.8 minutes.
sox -n -r 44100 -c 2 -b 16 "$work/big.wav" synth 1189 sine 440 sine 550 vol 0.5
# The output goes into a folder of its own: beside the source it would replace it, and every
# later round would convert the small result of the first.
mkdir "$work/bigout"
"$BUILD/vlk_make_settings" "$work/mono8.dat" wav.channels=1 wav.bytes=1 policy=1 location=2 \
  "folder=$work/bigout/"
big_ours() { "$BUILD/vlkconvert" --settings "$work/mono8.dat" --target wav "$work/big.wav"; }
big_ref() { sox -D "$work/big.wav" -b 8 "$work/big-sox.wav" remix 1; }

mkdir "$work/many"
sox -n -r 44100 -c 2 -b 16 "$work/short.wav" synth 0.2 sine 440
for i in $(seq 1 200); do cp "$work/short.wav" "$work/many/f$i.wav"; done
# Every round writes into a fresh folder, so each converts the same 200 files.
"$BUILD/vlk_make_settings" "$work/out.dat" policy=1 location=2 "folder=$work/out/"
many_ours() {
  rm -rf "$work/out" && mkdir "$work/out"
  "$BUILD/vlkconvert" --settings "$work/out.dat" --target wav "$work/many"/f*.wav
}
many_ref() {
  rm -rf "$work/out" && mkdir "$work/out"
  parallel -j "$(nproc)" sox {} "$work/out/{/}" ::: "$work/many"/f*.wav
}
# The same batch of sox processes doing no work: the start-up cost inside many_ref.
startups() { parallel -j "$(nproc)" sox --version ::: "$work/many"/f*.wav; }

median_ratio "wav: 200 MB 16-bit stereo -> 8-bit mono" big_ours big_ref
median_ratio "wav: 200 files of 0.2 s, one batch each" many_ours many_ref
median_ratio "wav: (200 sox start-ups alone, against the batch above)" startups many_ref
