#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak memory of one conversion whose source carries a hostile tag, against the same source
# untagged: an MP3 whose one APIC frame is zlib-compressed and inflates to 1 GB; an Ogg Vorbis
# file and an Opus file with a 200 MB comment each; a FLAC file with 18 pictures of 16 MB (302 MB of pictures, more
# than an ID3v2 tag can hold), each to MP3. Prints the maximum resident size (/usr/bin/time -v)
# in MB and the ratio; the goal is under 300 MB for every one.
source "$(dirname "$0")/lib.sh"
bench_begin
for t in sox ffmpeg /usr/bin/time; do command -v $t >/dev/null || { echo "missing $t" >&2; exit 1; }; done
/usr/bin/python3 -c 'import mutagen' || { echo "missing python3-mutagen" >&2; exit 1; }

sox -n -r 44100 -c 2 -b 16 "$work/plain.wav" synth 5 sine 440 vol 0.5
ffmpeg -v error -i "$work/plain.wav" -c:a libmp3lame "$work/plain.mp3"
ffmpeg -v error -i "$work/plain.wav" -c:a libvorbis "$work/plain.ogg"
ffmpeg -v error -i "$work/plain.wav" -c:a libopus "$work/plain.opus"
# The comment through an FFmpeg metadata file: far quicker than a tag editor at this size.
{ echo ';FFMETADATA1'; echo 'title=Comment'; printf 'comment='; head -c $((200 << 20)) /dev/zero | tr '\0' x; echo; } > "$work/meta.txt"
ffmpeg -v error -i "$work/plain.wav" "$work/plain.flac"
mkdir "$work/in"
cp "$work/plain.mp3" "$work/in/bomb.mp3"
ffmpeg -v error -i "$work/plain.wav" -i "$work/meta.txt" -map_metadata 1 -c:a libvorbis \
  "$work/in/comment.ogg"
ffmpeg -v error -i "$work/plain.wav" -i "$work/meta.txt" -map_metadata 1 -c:a libopus \
  "$work/in/comment.opus"
cp "$work/plain.flac" "$work/in/pictures.flac"
/usr/bin/python3 - "$work/in" <<'PY'
import struct, sys, zlib
from mutagen.flac import FLAC, Picture
folder = sys.argv[1]
def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])
# zlib of 1 GB of zeros, in pieces so the crafting itself stays small.
packer = zlib.compressobj(9)
packed = packer.compress(b"\0image/jpeg\0\3\0")
zeros = bytes(64 << 20)
for _ in range(16):
    packed += packer.compress(zeros)
packed += packer.flush()
body = struct.pack(">I", 16 * (64 << 20) + 14) + packed
apic = b"APIC" + struct.pack(">I", len(body)) + b"\0\x80" + body
title = b"TIT2" + struct.pack(">I", 5) + b"\0\0\3Bomb"
frames = title + apic
path = folder + "/bomb.mp3"
audio = open(path, "rb").read()
open(path, "wb").write(b"ID3\3\0\0" + synchsafe(len(frames)) + frames + audio)
f = FLAC(folder + "/pictures.flac")
f["title"] = ["Pictures"]
for i in range(18):
    p = Picture()
    p.type, p.mime, p.data = 3, "image/jpeg", b"\xff\xd8\xff" + bytes((16 << 20) - 64)
    f.add_picture(p)
f.save()
PY
"$BUILD/vlk_make_settings" "$work/s.dat" policy=1 location=2 "folder=$work/out/"

peak_mb() {  # peak resident MB of converting one file to MP3
  rm -rf "$work/out" && mkdir "$work/out"
  /usr/bin/time -v "$BUILD/vlkconvert" --settings "$work/s.dat" --target lame "$1" \
    2>&1 >/dev/null | awk -F: '/Maximum resident/ {printf "%.0f", $2 / 1024}'
}
for f in bomb.mp3 comment.ogg comment.opus pictures.flac; do
  ours=$(peak_mb "$work/in/$f")
  plain=$(peak_mb "$work/plain.${f##*.}")
  printf 'tag limits: %s -> MP3, peak MB (vs untagged)\t%s MB\t%s MB\t%s\n' "$f" "$ours" "$plain" \
    "$(echo "$ours / $plain" | bc -l | cut -c1-5)"
done
