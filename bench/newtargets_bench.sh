#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# FLAC, Opus and AAC speed: three minutes of 16-bit stereo music-like noise, from WAV and from
# MP3, one file at a time, against the reference tools doing the same work: `flac -5`,
# `opusenc --bitrate 128` and `ffmpeg -c:a aac -b:a 192k` (an MP3 source decoded by ffmpeg into
# the first two, as ours decodes it first). Processor seconds, so that other load on the machine
# disturbs the figures less.
source "$(dirname "$0")/lib.sh"
export VLK_BENCH_CLOCK=${VLK_BENCH_CLOCK:-cpu}
bench_begin

sox -n -r 44100 -c 2 -b 16 "$work/music.wav" synth 180 pinknoise pinknoise vol 0.3
lame --quiet -b 192 "$work/music.wav" "$work/music.mp3"
"$BUILD/vlk_make_settings" "$work/out.dat" policy=1

run() { "$BUILD/vlkconvert" --settings "$work/out.dat" -q -j 1 "$@"; }
for source in wav mp3; do
  in="$work/music.$source"
  decoded() { if [[ $source == wav ]]; then cat "$in"; else ffmpeg -v error -i "$in" -f wav -; fi; }

  ours_flac() { run --target flac "$in"; }
  ref_flac() { decoded | flac -s -5 -f -o "$work/ref.flac" -; }
  median_ratio "flac: 3 min $source -> FLAC level 5 (flac -5)" ours_flac ref_flac

  ours_opus() { run --target opus --bitrate 128 "$in"; }
  ref_opus() { decoded | opusenc --quiet --bitrate 128 - "$work/ref.opus"; }
  median_ratio "opus: 3 min $source -> Opus 128k (opusenc --bitrate 128)" ours_opus ref_opus

  ours_aac() { run --target aac --bitrate 192 "$in"; }
  ref_aac() { ffmpeg -v error -y -i "$in" -c:a aac -b:a 192k "$work/ref.m4a"; }
  median_ratio "aac: 3 min $source -> AAC 192k (ffmpeg -c:a aac -b:a 192k)" ours_aac ref_aac
done
