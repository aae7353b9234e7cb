#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Blade target speed against lame with the same options, on one 5-minute 16-bit stereo WAV: the
# default Blade settings (stereo, 320 kbit/s, 44.1 kHz, CRC, copyright and original bits, no tag).
source "$(dirname "$0")/lib.sh"
bench_begin

sox -n -r 44100 -c 2 -b 16 "$work/song.wav" synth 300 pinknoise vol 0.3
"$BUILD/vlk_make_settings" "$work/blade.dat" policy=1

stereo_ours() { "$BUILD/vlkconvert" --settings "$work/blade.dat" --target blade "$work/song.wav"; }
stereo_ref() {
  lame --quiet --noreplaygain -t -b 320 -m s -p -c "$work/song.wav" "$work/song-lame.mp3"
}

median_ratio "blade: 5 min stereo 320 kbit/s" stereo_ours stereo_ref
