#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Bytes written per conversion chain: every write and pwrite of vlkconvert and its threads to a
# file, summed from strace (writes into a pipe between two steps stay in memory and are counted
# apart), beside the size of the decoded audio and of the output. A chain that writes its decoded
# audio to disk once writes about one PCM size more than its output; each further intermediate
# copy adds another. Point VLK_BENCH_BUILD at an older build to compare.
source "$(dirname "$0")/lib.sh"
bench_begin
command -v strace >/dev/null || { echo "io: strace missing" >&2; exit 1; }

# One minute of music-like noise, in each source format.
sox -n -r 44100 -c 2 -b 16 "$work/src.wav" synth 60 pinknoise pinknoise vol 0.3
lame --quiet -b 128 "$work/src.wav" "$work/song.mp3"
oggenc -Q -q 5 -o "$work/song.ogg" "$work/src.wav"
mkdir -p "$work/out"
"$BUILD/vlk_make_settings" "$work/ape.dat" policy=1 location=2 folder="$work/out" ape.level=2000
"$BUILD/vlkconvert" --settings "$work/ape.dat" --target ape "$work/src.wav" >/dev/null
mv "$work/out/src.ape" "$work/song.ape"
pcm=$(($(stat -c %s "$work/src.wav") - 44))

written() {  # bytes one vlkconvert run wrote to files, then to pipes
  # A file per thread, so that no call is split across lines by another thread's.
  rm -f "$work"/trace.*
  strace -ff -qq -y -e trace=write,pwrite64 -e signal=none -o "$work/trace" "$@" >/dev/null 2>&1
  cat "$work"/trace.* | awk -F'= ' '/= [0-9]+$/ { if ($0 ~ /<pipe:/) p += $NF; else s += $NF }
                                   END { print s + 0, p + 0 }'
}

printf 'chain\twritten\tthrough pipes\tdecoded PCM\toutput\t(written - output) / PCM\n'
for chain in "mp3 wav" "mp3 lame" "ogg lame" "ape ogg" "mp3 gogo" "mp3 ape" "wav lame"; do
  read -r from target <<<"$chain"
  src="$work/song.$from"
  [[ $from == wav ]] && src="$work/src.wav"
  rm -rf "$work/out" && mkdir -p "$work/out"
  "$BUILD/vlk_make_settings" "$work/s.dat" policy=1 location=2 folder="$work/out"
  read -r bytes piped < <(written "$BUILD/vlkconvert" --no-tags --settings "$work/s.dat" \
    --target "$target" "$src")
  out=$(stat -c %s "$work"/out/* | head -1)
  printf '%s -> %s\t%d\t%d\t%d\t%d\t%.2f\n' "$from" "$target" "$bytes" "$piped" "$pcm" "$out" \
    "$(echo "($bytes - $out) / $pcm" | bc -l)"
done
