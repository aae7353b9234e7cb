#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Decoding speed: five minutes of stereo music-like noise in each compressed source format to a
# 16-bit WAV, one file at a time, against ffmpeg writing the same WAV and, where the format has
# one, its own decoder's command-line tool (mpg123, oggdec). Processor seconds by default (we run
# the decoder and the WAV writer on two threads, the references on one), wall time beside them.
source "$(dirname "$0")/lib.sh"
bench_begin

sox -n -r 44100 -c 2 -b 16 "$work/src.wav" synth 300 pinknoise pinknoise vol 0.3
lame --quiet -b 128 "$work/src.wav" "$work/music.mp3"
oggenc -Q -q 5 -o "$work/music.ogg" "$work/src.wav"
flac -s -5 -o "$work/music.flac" "$work/src.wav"
ffmpeg -v error -i "$work/src.wav" -c:a aac -b:a 192k "$work/music.m4a"
opusenc --quiet --bitrate 128 "$work/src.wav" "$work/music.opus"
"$BUILD/vlk_make_settings" "$work/s.dat" policy=1
mkdir "$work/out"

ours() { "$BUILD/vlkconvert" --settings "$work/s.dat" -q --overwrite -o "$work/out" --target wav "$1"; }
ffmpeg_wav() { ffmpeg -v error -y -i "$1" "$work/ref.wav"; }

for kind in mp3 ogg flac m4a opus; do
  in=$work/music.$kind
  eval "ours_$kind() { ours '$in'; }; ffmpeg_$kind() { ffmpeg_wav '$in'; }"
  median_ratio "decode: 5 min ${kind^^} -> WAV (ffmpeg -i IN OUT.wav)" "ours_$kind" "ffmpeg_$kind"
  case $kind in
    mp3)
      if command -v mpg123 >/dev/null; then
        tool_mp3() { mpg123 -q -w "$work/ref.wav" "$work/music.mp3"; }
        median_ratio "decode: 5 min MP3 -> WAV (mpg123 -w OUT.wav IN)" ours_mp3 tool_mp3
      fi
      ;;
    ogg)
      tool_ogg() { oggdec -Q -o "$work/ref.wav" "$work/music.ogg"; }
      median_ratio "decode: 5 min OGG -> WAV (oggdec -o OUT.wav IN)" ours_ogg tool_ogg
      ;;
  esac
done
