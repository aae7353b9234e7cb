#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A batch on every core: 100 ten-second WAV files to MP3 at 128 kbit/s, vlkconvert with its
# default number of files at once against GNU parallel running one lame per core with the same
# options, and against vlkconvert one file at a time; then 100 short MP3 files to Ogg Vorbis
# against GNU parallel running one ffmpeg per core. Every round writes into a fresh folder.
source "$(dirname "$0")/lib.sh"
bench_begin
for t in parallel lame ffmpeg; do command -v $t >/dev/null || { echo "missing $t" >&2; exit 1; }; done

mkdir "$work/in"
for i in $(seq 1 100); do
  sox -n -r 44100 -c 2 -b 16 "$work/in/f$i.wav" synth 10 pinknoise pinknoise vol 0.3 2>/dev/null
done
"$BUILD/vlk_make_settings" "$work/cbr128.dat" policy=1 lame.mode=1 lame.cbr=128 location=2 \
  "folder=$work/out/"
cores=$(nproc)
fresh() { rm -rf "$work/out" && mkdir "$work/out"; }
ours() { fresh && "$BUILD/vlkconvert" --settings "$work/cbr128.dat" --target lame "$work/in"/*.wav; }
ours_one() {
  fresh && "$BUILD/vlkconvert" --settings "$work/cbr128.dat" --target lame -j 1 "$work/in"/*.wav
}
ref() {
  fresh && parallel -j"$cores" lame --quiet -b 128 -m s --noreplaygain {} "$work/out/{/.}.mp3" \
    ::: "$work/in"/*.wav
}

median_ratio "batch: 100 x 10 s WAV -> MP3 128 stereo, vs parallel -j$cores lame -b 128 -m s --noreplaygain" ours ref
median_ratio "batch: the same, default files at once vs -j 1 (below 1: the speed-up's inverse)" ours ours_one

# 100 short MP3s (3 s, the length of a sound effect or a sample) to Ogg Vorbis quality 0.5.
mkdir "$work/mp3"
for i in $(seq 1 100); do
  sox "$work/in/f$i.wav" "$work/short.wav" trim 0 3
  lame --quiet -b 128 "$work/short.wav" "$work/mp3/f$i.mp3"
done
"$BUILD/vlk_make_settings" "$work/q5.dat" policy=1 ogg.position=5 location=2 "folder=$work/out/"
ogg_ours() { fresh && "$BUILD/vlkconvert" --settings "$work/q5.dat" --target ogg "$work/mp3"/*.mp3; }
ogg_ref() {
  fresh && parallel -j"$cores" ffmpeg -v error -y -i {} -c:a libvorbis -q:a 5 "$work/out/{/.}.ogg" \
    ::: "$work/mp3"/*.mp3
}
median_ratio "batch: 100 x 3 s MP3 -> Ogg q 0.5, vs parallel -j$cores ffmpeg -c:a libvorbis -q:a 5" ogg_ours ogg_ref
