#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# MP3 speed: a 5-minute WAV to MP3 at 128 kbit/s CBR against `lame` doing the same work, and an Ogg
# Vorbis file to MP3 against ffmpeg with libmp3lame and the same options (decoding MP3 is timed by
# decode_bench.sh).
source "$(dirname "$0")/lib.sh"
bench_begin

# Pink noise keeps the encoder busy the way music does; a sine would be unrealistically cheap.
sox -n -r 44100 -c 2 -b 16 "$work/src.wav" synth 300 pinknoise pinknoise vol 0.3
oggenc -Q -q 5 -o "$work/music.ogg" "$work/src.wav"
"$BUILD/vlk_make_settings" "$work/cbr128.dat" policy=1 lame.mode=1 lame.cbr=128

enc_ours() { "$BUILD/vlkconvert" --settings "$work/cbr128.dat" --target lame "$work/src.wav"; }
# Our LAME settings here: plain stereo, no ReplayGain analysis; lame is told the same.
enc_ref() { lame --quiet -b 128 -m s --noreplaygain "$work/src.wav" "$work/ref.mp3"; }
ogg_ours() { "$BUILD/vlkconvert" --settings "$work/cbr128.dat" --target lame "$work/music.ogg"; }
ogg_ref() {
  ffmpeg -v error -y -i "$work/music.ogg" -c:a libmp3lame -b:a 128k -joint_stereo 0 \
    -reservoir 1 "$work/ref2.mp3"
}

median_ratio "mp3: 5 min WAV -> MP3 CBR 128 stereo (lame -b 128 -m s --noreplaygain)" enc_ours enc_ref
median_ratio "mp3: 5 min Ogg -> MP3 CBR 128 stereo (ffmpeg -c:a libmp3lame -b:a 128k -joint_stereo 0)" ogg_ours ogg_ref
