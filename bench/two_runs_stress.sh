#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two vlkconvert processes into one output folder at once, ROUNDS times: every round converts a
# different pair of sources with the same base name (a/x.wav and b/x.wav, two tones) to Monkey's
# Audio, a chain with an intermediate file, and checks that each output decodes (ffmpeg) to the
# PCM of exactly one source and that the two outputs carry both sources.
# Usage: bench/two_runs_stress.sh [ROUNDS]
source "$(dirname "$0")/lib.sh"
rounds=${1:-20}
bench_begin
for t in sox ffmpeg md5sum; do command -v $t >/dev/null || { echo "missing $t" >&2; exit 1; }; done

"$BUILD/vlk_make_settings" "$work/Settings.dat" target=6 location=2 policy=2 after=1 \
  "folder=$work/out/"
pcm_md5() { ffmpeg -v error -i "$1" -f s16le - | md5sum | cut -d' ' -f1; }

good=0
for ((round = 1; round <= rounds; round++)); do
  rm -rf "$work/a" "$work/b" "$work/out"
  mkdir -p "$work/a" "$work/b" "$work/out"
  # 20 s each, a different pair of tones every round.
  sox -n -r 44100 -c 2 -b 16 "$work/a/x.wav" synth 20 sine $((200 + round)) 2>/dev/null
  sox -n -r 44100 -c 2 -b 16 "$work/b/x.wav" synth 20 sine $((900 + round)) 2>/dev/null
  want=$(printf '%s\n' "$(pcm_md5 "$work/a/x.wav")" "$(pcm_md5 "$work/b/x.wav")" | sort)
  "$BUILD/vlkconvert" --settings "$work/Settings.dat" "$work/a/x.wav" >"$work/a.log" 2>&1 &
  first=$!
  sleep 0.1
  "$BUILD/vlkconvert" --settings "$work/Settings.dat" "$work/b/x.wav" >"$work/b.log" 2>&1 || true
  wait $first || true
  got=$(for f in "$work"/out/*.ape; do pcm_md5 "$f"; done | sort)
  left=$(find "$work/out" -name 'Temp-VLK-File*' | wc -l)
  outputs=$(find "$work/out" -type f | wc -l)
  if [[ $got == "$want" && $left -eq 0 && $outputs -eq 2 ]]; then
    good=$((good + 1))
  else
    echo "round $round: outputs $outputs, temporaries $left" >&2
    cat "$work/a.log" "$work/b.log" >&2
  fi
done
printf 'two runs into one folder\t%d of %d rounds correct\n' "$good" "$rounds"
[[ $good -eq $rounds ]]
