#!/usr/bin/env bash
# PCM re-formatting speed against sox: one 200 MB WAV to 8-bit mono, and 200 short files in one
# run (which shows whether steps wait for a timer between them).
source "$(dirname "$0")/lib.sh"
bench_begin

# 200 MB of 16-bit stereo at 44.1 kHz is about 19.8 minutes.
sox -n -r 44100 -c 2 -b 16 "$work/big.wav" synth 1189 sine 440 sine 550 vol 0.5
"$BUILD/vlk_make_settings" "$work/mono8.dat" wav.channels=1 wav.bytes=1 policy=1
big_ours() { "$BUILD/vlkconvert" --settings "$work/mono8.dat" --target wav "$work/big.wav"; }
big_ref() { sox "$work/big.wav" -b 8 "$work/big-sox.wav" remix 1; }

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
  for f in "$work/many"/f*.wav; do sox "$f" "$work/out/${f##*/}"; done
}

median_ratio "wav: 200 MB 16-bit stereo -> 8-bit mono" big_ours big_ref
median_ratio "wav: 200 files of 0.2 s, one run" many_ours many_ref
