#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ogg Vorbis speed: a 5-minute WAV to Ogg Vorbis at quality 0.5 against `oggenc -q 5`, and the
# same as MP3 to Ogg Vorbis against `ffmpeg -i in.mp3 -c:a libvorbis -q:a 5`.
source "$(dirname "$0")/lib.sh"
bench_begin

sox -n -r 44100 -c 2 -b 16 "$work/src.wav" synth 300 pinknoise pinknoise vol 0.3
lame --quiet -b 128 "$work/src.wav" "$work/music.mp3"
"$BUILD/vlk_make_settings" "$work/q5.dat" policy=1 ogg.position=5

wav_ours() { "$BUILD/vlkconvert" --settings "$work/q5.dat" --target ogg "$work/src.wav"; }
wav_ref() { oggenc -Q -q 5 -o "$work/ref.ogg" "$work/src.wav"; }
ours() { "$BUILD/vlkconvert" --settings "$work/q5.dat" --target ogg "$work/music.mp3"; }
ref() { ffmpeg -v error -y -i "$work/music.mp3" -c:a libvorbis -q:a 5 "$work/ref.ogg"; }

median_ratio "ogg: 5 min WAV -> Ogg q 0.5 (oggenc -q 5)" wav_ours wav_ref
median_ratio "ogg: 5 min MP3 -> Ogg q 0.5 (ffmpeg libvorbis -q:a 5)" ours ref
