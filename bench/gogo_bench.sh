#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# GoGo target speed against lame with the same options, on one 5-minute 16-bit stereo WAV: the
# default GoGo settings (stereo CBR 128 kbit/s, 50/15 ms emphasis, quality 0, 16 kHz low-pass,
# no tag frame).
source "$(dirname "$0")/lib.sh"
bench_begin

sox -n -r 44100 -c 2 -b 16 "$work/song.wav" synth 300 pinknoise vol 0.3
"$BUILD/vlk_make_settings" "$work/gogo.dat" policy=1

cbr_ours() { "$BUILD/vlkconvert" --settings "$work/gogo.dat" --target gogo "$work/song.wav"; }
cbr_ref() {
  lame --quiet --noreplaygain -t -b 128 -m s -e 5 -q 0 --lowpass 16 "$work/song.wav" \
    "$work/song-lame.mp3"
}

median_ratio "gogo: 5 min stereo CBR 128 kbit/s, quality 0" cbr_ours cbr_ref
