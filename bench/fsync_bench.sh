#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What flushing every committed output costs: 200 short files in one run with "delete sources"
# (so that every output is flushed with its folder before its source goes), and the same run with
# fsync made a no-op by a preloaded stand-in (the "reference" column). Each round copies the
# sources anew. The files go to VLK_BENCH_DIR when set (a folder on the disk of interest), else to
# a scratch folder under TMPDIR.
source "$(dirname "$0")/lib.sh"
bench_begin
base=${VLK_BENCH_DIR:-$work}
out=$(mktemp -d "$base/vlk-fsync-XXXXXX")
trap 'rm -rf "$work" "$out"' EXIT

printf 'int fsync(int fd) { (void)fd; return 0; }\nint fdatasync(int fd) { (void)fd; return 0; }\n' \
  >"$work/nosync.c"
cc -shared -fPIC -O2 -o "$work/nosync.so" "$work/nosync.c"

mkdir "$work/many"
sox -n -r 44100 -c 2 -b 16 "$work/short.wav" synth 0.2 sine 440
for i in $(seq 1 200); do cp "$work/short.wav" "$work/many/f$i.wav"; done
"$BUILD/vlk_make_settings" "$work/out.dat" policy=1 location=2 "folder=$out/"

run() {  # target [preload]
  rm -rf "$out" "$work/in" && mkdir "$out" && cp -r "$work/many" "$work/in"
  LD_PRELOAD=${2:-} "$BUILD/vlkconvert" --no-tags --delete-sources --settings "$work/out.dat" \
    --target "$1" "$work/in"/f*.wav
}
wav_sync() { run wav; }
wav_nosync() { run wav "$work/nosync.so"; }
mp3_sync() { run lame; }
mp3_nosync() { run lame "$work/nosync.so"; }

fs=$(stat -f -c %T "$base")
median_ratio "fsync ($fs): 200 WAV -> WAV of 0.2 s, flushed / not" wav_sync wav_nosync
median_ratio "fsync ($fs): 200 WAV -> MP3 of 0.2 s, flushed / not" mp3_sync mp3_nosync
