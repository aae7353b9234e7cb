#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sources read through the FFmpeg decoder plug-in: a 5-minute FLAC to MP3 (LAME, 128 kbit/s CBR,
# plain stereo) against ffmpeg with libmp3lame and the same options, and a 5-minute AAC (M4A) to
# Ogg Vorbis quality 0.5 against ffmpeg with libvorbis.
source "$(dirname "$0")/lib.sh"
bench_begin

sox -n -r 44100 -c 2 -b 16 "$work/src.wav" synth 300 pinknoise pinknoise vol 0.3
ffmpeg -v error -i "$work/src.wav" -c:a flac "$work/music.flac"
ffmpeg -v error -i "$work/src.wav" -c:a aac -b:a 192k "$work/music.m4a"
"$BUILD/vlk_make_settings" "$work/s.dat" policy=1 lame.mode=1 lame.cbr=128 ogg.position=5 \
  location=2 "folder=$work/out/"
fresh() { rm -rf "$work/out" && mkdir "$work/out"; }

flac_ours() { fresh && "$BUILD/vlkconvert" --settings "$work/s.dat" --target lame "$work/music.flac"; }
flac_ref() {
  ffmpeg -v error -y -i "$work/music.flac" -c:a libmp3lame -b:a 128k -joint_stereo 0 \
    "$work/ref.mp3"
}
m4a_ours() { fresh && "$BUILD/vlkconvert" --settings "$work/s.dat" --target ogg "$work/music.m4a"; }
m4a_ref() { ffmpeg -v error -y -i "$work/music.m4a" -c:a libvorbis -q:a 5 "$work/ref.ogg"; }

median_ratio "sources: 5 min FLAC -> MP3 CBR 128 stereo (ffmpeg -c:a libmp3lame -b:a 128k -joint_stereo 0)" flac_ours flac_ref
median_ratio "sources: 5 min M4A (AAC 192k) -> Ogg q 0.5 (ffmpeg -c:a libvorbis -q:a 5)" m4a_ours m4a_ref
