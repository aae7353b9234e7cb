#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What copying tags costs: 200 tagged WAV files (title, artist, album and a ~300 KB JPEG cover, in
# a LIST/INFO chunk and an ID3v2 "id3 " chunk) to MP3 at 128 kbit/s, against the same batch with
# --no-tags, in wall-clock and in processor time. Goal: a ratio under 1.02. VLK_BENCH_FILE_SECONDS
# sets each file's length (10 s).
source "$(dirname "$0")/lib.sh"
bench_begin
for t in sox convert python3 ffprobe; do command -v $t >/dev/null || { echo "missing $t" >&2; exit 1; }; done
seconds_each=${VLK_BENCH_FILE_SECONDS:-10}

# Random noise keeps the JPEG near 300 KB, as a scanned cover is.
convert -size 640x640 xc: +noise Random -quality 85 "$work/cover.jpg"
sox -n -r 44100 -c 2 -b 16 "$work/one.wav" synth "$seconds_each" pinknoise pinknoise vol 0.3
python3 - "$work/one.wav" "$work/cover.jpg" <<'EOF'
import struct, sys
wav, cover = sys.argv[1], sys.argv[2]
def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])
def frame(name, body):
    return name.encode() + syncsafe(len(body)) + b"\0\0" + body
def chunk(name, body):
    return name.encode() + struct.pack("<I", len(body)) + body + b"\0" * (len(body) % 2)
def utf8(text):
    return b"\x03" + text.encode()
picture = open(cover, "rb").read()
frames = (frame("TIT2", utf8("Title")) + frame("TPE1", utf8("Artist")) +
          frame("TALB", utf8("Album")) +
          frame("APIC", b"\x00image/jpeg\x00\x03\x00" + picture))
id3 = b"ID3\x04\x00\x00" + syncsafe(len(frames)) + frames
info = b"INFO" + chunk("INAM", b"Title\0") + chunk("IART", b"Artist\0") + chunk("IPRD", b"Album\0")
data = open(wav, "rb").read()
body = b"WAVE" + data[12:] + chunk("LIST", info) + chunk("id3 ", id3)
open(wav, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
EOF
mkdir "$work/in"
for i in $(seq 1 200); do cp "$work/one.wav" "$work/in/f$i.wav"; done
"$BUILD/vlk_make_settings" "$work/cbr128.dat" policy=1 lame.mode=1 lame.cbr=128 location=2 \
  "folder=$work/out/"

fresh() { rm -rf "$work/out" && mkdir "$work/out"; }
tagged() { fresh && "$BUILD/vlkconvert" --settings "$work/cbr128.dat" --target lame "$work/in"/*.wav; }
untagged() {
  fresh && "$BUILD/vlkconvert" --settings "$work/cbr128.dat" --target lame --no-tags \
    "$work/in"/*.wav
}

# The tagged batch must really carry the cover, or the comparison measures nothing.
tagged >/dev/null 2>&1
if ! ffprobe -v error -show_streams "$work/out/f200.mp3" | grep -q codec_type=video; then
  echo "tags_bench: the outputs carry no cover" >&2
  exit 1
fi

name="tags: 200 x ${seconds_each} s tagged WAV (300 KB cover) -> MP3 128, vs --no-tags"
median_ratio "$name" tagged untagged
VLK_BENCH_CLOCK=cpu median_ratio "$name, processor time" tagged untagged
