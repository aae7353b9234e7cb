#!/usr/bin/env bash
# Bytes written per conversion chain: every write and pwrite of vlkconvert and its threads, summed
# from strace, beside the size of the decoded audio and of the output. A chain that writes its
# decoded audio once writes about one PCM size more than its output; each further intermediate copy
# adds another. Point VLK_BENCH_BUILD at an older build to compare.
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

written() {  # bytes written by one vlkconvert run
  strace -f -qq -e trace=write,pwrite64 -e signal=none -o "$work/trace" "$@" >/dev/null 2>&1
  awk -F'= ' '/= [0-9]+$/ { s += $NF } END { print s + 0 }' "$work/trace"
}

printf 'chain\twritten\tdecoded PCM\toutput\t(written - output) / PCM\n'
for chain in "mp3 wav" "mp3 lame" "ogg lame" "ape ogg" "mp3 gogo" "mp3 ape" "wav lame"; do
  read -r from target <<<"$chain"
  src="$work/song.$from"
  [[ $from == wav ]] && src="$work/src.wav"
  rm -rf "$work/out" && mkdir -p "$work/out"
  "$BUILD/vlk_make_settings" "$work/s.dat" policy=1 location=2 folder="$work/out"
  bytes=$(written "$BUILD/vlkconvert" --no-tags --settings "$work/s.dat" --target "$target" "$src")
  out=$(stat -c %s "$work"/out/* | head -1)
  printf '%s -> %s\t%d\t%d\t%d\t%.2f\n' "$from" "$target" "$bytes" "$pcm" "$out" \
    "$(echo "($bytes - $out) / $pcm" | bc -l)"
done
