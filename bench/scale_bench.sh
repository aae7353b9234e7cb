#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Scale: the peak memory of a 1,000-file batch at 8 files at once (WAV -> MP3 and MP3 -> Ogg), and
# how the batch time would scale on a machine with more cores (the scheduler with a stand-in
# engine that sleeps, 1 to 32 files at once).
source "$(dirname "$0")/lib.sh"
bench_begin

mkdir "$work/wav" "$work/mp3" "$work/out"
sox -n -r 44100 -c 2 -b 16 "$work/one.wav" synth 2 pinknoise pinknoise vol 0.3
lame --quiet -b 128 "$work/one.wav" "$work/one.mp3"
for i in $(seq 1 1000); do
  cp "$work/one.wav" "$work/wav/f$i.wav"
  cp "$work/one.mp3" "$work/mp3/f$i.mp3"
done
"$BUILD/vlk_make_settings" "$work/s.dat" policy=1 location=2 "folder=$work/out/"
peak() {  # peak resident memory in MB of one run
  rm -rf "$work/out" && mkdir "$work/out"
  /usr/bin/time -f %M -o "$work/rss" "$BUILD/vlkconvert" --settings "$work/s.dat" -j 8 "$@" \
    >/dev/null 2>&1
  echo "scale=1; $(cat "$work/rss") / 1024" | bc
}
printf 'scale: peak memory, 1000 x 2 s WAV -> MP3 at 8 at once\t%s MB\t(goal under 100 MB)\n' \
  "$(peak --target lame "$work/wav"/*.wav)"
printf 'scale: peak memory, 1000 x 2 s MP3 -> Ogg at 8 at once\t%s MB\t(goal under 100 MB)\n' \
  "$(peak --target ogg "$work/mp3"/*.mp3)"

echo "scale: stand-in engine sleeping 50 ms per file, 128 files"
"$BUILD/vlk_scale_sim" 128 50
