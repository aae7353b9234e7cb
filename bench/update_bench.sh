#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A second --update run over a converted library of FILES files (5,000 by default, in folders
# of 50): nothing has changed, so every file must read "up to date" without being decoded. The
# reference is the walk over the same sources and outputs that any such check needs (find
# reading every file's time), so the ratio says what deciding costs beyond looking.
# Usage: bench/update_bench.sh [FILES]
source "$(dirname "$0")/lib.sh"
files=${1:-5000}
bench_begin
command -v sox >/dev/null || { echo "missing sox" >&2; exit 1; }

sox -n -r 8000 -c 1 -b 16 "$work/one.wav" synth 0.05 sine 440 2>/dev/null
for ((i = 0; i < files; i++)); do
  folder="$work/lib/album$((i / 50))"
  [[ -d $folder ]] || mkdir -p "$folder"
  cp "$work/one.wav" "$folder/track$i.wav"
done
mkdir -p "$work/out"
run() { "$BUILD/vlkconvert" -q -r --update --target wav -o "$work/out" "$work/lib"; }
run >/dev/null 2>&1
second() { run | cut -f4 | sort | uniq -c >"$work/states"; }
look() { find "$work/lib" "$work/out" -type f -printf '%T@\n' >/dev/null; }
median_ratio "second --update run over $files files" second look
up=$(awk '$2 == "已是最新" {print $1}' "$work/states")
[[ $up -eq $files ]] || { echo "only ${up:-0} of $files up to date" >&2; cat "$work/states" >&2; exit 1; }
