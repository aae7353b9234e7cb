#!/usr/bin/env bash
# Speed of sources decoded through the FFmpeg plug-in: a 5-minute FLAC to MP3 at 128 kbit/s CBR and
# a 5-minute AAC M4A to Ogg Vorbis at quality 0.5, against ffmpeg doing the same work.
source "$(dirname "$0")/lib.sh"
bench_begin

sox -n -r 44100 -c 2 -b 16 "$work/src.wav" synth 300 pinknoise pinknoise vol 0.3
flac -s -o "$work/music.flac" "$work/src.wav"
ffmpeg -v error -i "$work/src.wav" -c:a aac -b:a 256k "$work/music.m4a"
"$BUILD/vlk_make_settings" "$work/mp3.dat" policy=1 lame.mode=1 lame.cbr=128
"$BUILD/vlk_make_settings" "$work/ogg.dat" policy=1 ogg.position=5

flac_ours() { "$BUILD/vlkconvert" --settings "$work/mp3.dat" --target lame "$work/music.flac"; }
# Our LAME settings here: plain stereo, no ReplayGain analysis; ffmpeg's libmp3lame does neither.
flac_ref() {
  ffmpeg -v error -y -i "$work/music.flac" -c:a libmp3lame -b:a 128k -joint_stereo 0 "$work/ref.mp3"
}
m4a_ours() { "$BUILD/vlkconvert" --settings "$work/ogg.dat" --target ogg "$work/music.m4a"; }
m4a_ref() { ffmpeg -v error -y -i "$work/music.m4a" -c:a libvorbis -q:a 5 "$work/ref.ogg"; }

median_ratio "ffdec: 5 min FLAC -> MP3 CBR 128 stereo (ffmpeg libmp3lame)" flac_ours flac_ref
median_ratio "ffdec: 5 min AAC M4A -> Ogg q 0.5 (ffmpeg libvorbis -q:a 5)" m4a_ours m4a_ref
