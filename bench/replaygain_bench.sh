#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What measuring loudness costs: 100 WAV files of 10 s to MP3 with ReplayGain track gain, against
# the same batch without it (the "reference" column). The goal is a ratio of at most 1.05.
source "$(dirname "$0")/lib.sh"
bench_begin

mkdir "$work/in" "$work/out"
for i in $(seq 1 100); do
  sox -n -r 44100 -c 2 -b 16 "$work/in/f$i.wav" synth 10 pinknoise vol 0.3 tremolo 2 40
done
"$BUILD/vlk_make_settings" "$work/out.dat" policy=1 location=2 "folder=$work/out/"

run() {  # replaygain mode
  "$BUILD/vlkconvert" -q --settings "$work/out.dat" --target lame --replaygain "$1" \
    "$work/in"/f*.wav
}
with_gain() { run track; }
without_gain() { run off; }

median_ratio "replaygain: 100 WAV -> MP3 of 10 s, track gain / none" with_gain without_gain
