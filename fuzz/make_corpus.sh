#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates the small seed corpus of the reader fuzz targets (fuzz/corpus/<target>/) with the
# encoders of the system and a few hand-built headers no tool here writes; the Monkey's Audio
# decoder's seeds come from our own encoder. Usage: fuzz/make_corpus.sh BUILD_DIR/vlk_apetool
set -eu
apetool=${1:?usage: fuzz/make_corpus.sh PATH/TO/vlk_apetool}
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$corpus"

# The tag reader's seeds: short tagged files of every family, each behind the byte that makes
# fuzz_tags read it as that family (its position in the target's list).
tags_seeds() {
  w=$1 out=$2
  mkdir -p "$out"
  sox -q -n -r 8000 -c 1 -b 16 "$w/t.wav" synth 0.05 sine 440
  printf '\x89PNG\r\n\x1a\n' > "$w/c.png"
  tag() { ffmpeg -loglevel error -y -i "$w/t.wav" "$@" -metadata title=T -metadata artist=A; }
  cover() { ffmpeg -loglevel error -y -i "$w/t.wav" -i "$w/c.png" -map 0 -map 1 -c:v copy \
    -disposition:v attached_pic -metadata title=T "$@"; }
  seed() { { printf "\\$(printf '%03o' "$1")"; head -c 12000 "$2"; } > "$out/$3"; }
  tag -c:a libmp3lame -id3v2_version 3 "$w/a.mp3" && seed 0 "$w/a.mp3" id3v23.mp3
  tag -c:a libmp3lame "$w/b.mp3" && seed 0 "$w/b.mp3" id3v24.mp3
  tag -c:a libvorbis "$w/c.ogg" && seed 1 "$w/c.ogg" vorbis.ogg
  tag "$w/d.wav" && seed 3 "$w/d.wav" info.wav
  tag "$w/e.flac" && seed 4 "$w/e.flac" comment.flac
  tag -c:a libopus "$w/f.opus" && seed 5 "$w/f.opus" comment.opus
  cover -c:a aac "$w/g.m4a" 2>/dev/null && seed 6 "$w/g.m4a" cover.m4a
  tag -write_id3v2 1 "$w/h.aiff" && seed 7 "$w/h.aiff" id3.aiff
  tag -c:a wavpack -f wv "$w/i.wv" && seed 8 "$w/i.wv" ape.wv
  tag -write_bext 1 -metadata origination_date=2016-05-04 "$w/j.wav" && seed 3 "$w/j.wav" bext.wav
  tag -c:a libopus "$w/k.mka" && seed 10 "$w/k.mka" tags.mka
}
for t in wav_info twinvq_info mpeg_info ogg_info ape_info mpa_file ape_decoder ffdec_probe; do mkdir -p "$corpus/$t"; done

sox -q -n -r 44100 -c 2 -b 16 "$work/s.wav" synth 0.3 sine 440
# Seeds stay small: the readers look at the first few kilobytes only.
keep() { head -c "${3:-3000}" "$1" > "$corpus/$2"; }

lame --quiet -b 128 "$work/s.wav" "$work/a.mp3" && keep "$work/a.mp3" mpeg_info/mpeg1_cbr.mp3
lame --quiet -V 4 -m m --resample 22.05 "$work/s.wav" "$work/b.mp3" && keep "$work/b.mp3" mpeg_info/mpeg2_vbr_mono.mp3
lame --quiet -V 4 -m m --resample 8 "$work/s.wav" "$work/c.mp3" && keep "$work/c.mp3" mpeg_info/mpeg25_vbr_mono.mp3
lame --quiet -V 2 -m j "$work/s.wav" "$work/d.mp3" && keep "$work/d.mp3" mpeg_info/mpeg1_vbr_joint.mp3
twolame --quiet -b 192 "$work/s.wav" "$work/e.mp2" && keep "$work/e.mp2" mpeg_info/layer2.mp2
ffmpeg -loglevel error -y -i "$work/s.wav" -c:a mp2 -ar 22050 -ac 1 -b:a 64k "$work/f.mp2" && keep "$work/f.mp2" mpeg_info/mpeg2_layer2.mp2
python3 - "$corpus/mpeg_info" <<'PY'
import struct, sys
out = sys.argv[1]
frame = lambda word, n: struct.pack('>I', word) + bytes(n - 4)
# VBRI header in the first of four MPEG 1 Layer III frames.
f = bytearray(frame(0xFFFB9000, 417) * 4)
f[36:62] = b'VBRI' + struct.pack('>HHHIIHHHH', 1, 0, 75, 400000, 500, 9, 1, 2, 50)
f[62:82] = bytes(range(20))
open(out + '/vbri.mp3', 'wb').write(f)
# Frames behind a tag that holds a stray sync word.
tag = bytearray(b'ID3\x03\x00\x00\x00\x00\x02\x00' + bytes(246))
tag[40:44] = struct.pack('>I', 0xFFFB9000)
open(out + '/tagged.mp3', 'wb').write(tag + frame(0xFFFB9000, 417) * 3)
# Layer I with its odd lengths, and a one-frame file.
open(out + '/layer1.mp2', 'wb').write(frame(0xFFFF1000, 34) * 6)
open(out + '/single.mp3', 'wb').write(frame(0xFFE318C0, 72))
PY
cp "$corpus"/mpeg_info/* "$corpus/mpa_file/"

keep "$work/s.wav" wav_info/sox_stereo16.wav 200
sox -q -n -r 8000 -c 1 -b 8 "$work/m.wav" synth 0.01 sine 440 && keep "$work/m.wav" wav_info/sox_mono8.wav 200
ffmpeg -loglevel error -y -i "$work/s.wav" -t 0.01 "$work/g.wav" && keep "$work/g.wav" wav_info/ffmpeg.wav 400
sox -q -n -r 48000 -c 6 -b 24 "$work/h.wav" synth 0.001 sine 440 && keep "$work/h.wav" wav_info/extensible.wav 200
python3 - "$corpus/wav_info" <<'PY'
import struct, sys
fmt = b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 2, 44100, 176400, 4, 16)
lst = b'LIST' + struct.pack('<I', 5) + b'INFOx\x00'
open(sys.argv[1] + '/list_first.wav', 'wb').write(
    b'RIFF' + struct.pack('<I', 100) + b'WAVE' + lst + fmt + b'data' + struct.pack('<I', 8) + bytes(8))
PY

oggenc -Q -q 3 -o "$work/q.ogg" "$work/s.wav" && keep "$work/q.ogg" ogg_info/quality.ogg 600
oggenc -Q --managed -b 128 -m 128 -M 128 -o "$work/r.ogg" "$work/s.wav" && keep "$work/r.ogg" ogg_info/cbr.ogg 600
sox -q "$work/s.wav" -c 1 -r 22050 "$work/mono.wav"
oggenc -Q --managed -b 64 -M 96 -o "$work/t.ogg" "$work/mono.wav" && keep "$work/t.ogg" ogg_info/abr_mono.ogg 600

python3 - "$corpus" <<'PY'
import struct, sys
out = sys.argv[1]
def ape(version, bits, channels, rate):
    d = b'MAC ' + struct.pack('<H', version) + bytes(46)
    h = bytes(16) + struct.pack('<HHI', bits, channels, rate)
    return d + h + bytes(32)
open(out + '/ape_info/stereo.ape', 'wb').write(ape(3990, 16, 2, 44100))
open(out + '/ape_info/mono.ape', 'wb').write(ape(3999, 24, 1, 96000))
open(out + '/ape_info/old.ape', 'wb').write(ape(3980, 16, 2, 44100))
def vqf(mode, kbps, khz):
    return b'TWIN97012000' + struct.pack('>I', 100) + b'COMM' + struct.pack('>IIII', 12, mode, kbps, khz) + bytes(16)
open(out + '/twinvq_info/stereo.vqf', 'wb').write(vqf(1, 160, 44))
open(out + '/twinvq_info/mono.vqf', 'wb').write(vqf(0, 20, 22))
PY
# Whole files, a few hundredths of a second each: every level once, and the widths and channel
# counts the decoder treats apart. Plain PCM headers, as the encoder takes no extensible ones.
python3 - "$work" <<'PY'
import math, struct, sys
def wav(name, rate, channels, bits, frames):
    data = bytearray()
    for i in range(frames):
        for c in range(channels):
            v = 0.7 * math.sin(2 * math.pi * (440 + 220 * c) * i / rate)
            data += struct.pack('<B', int(128 + 127 * v)) if bits == 8 else \
                struct.pack('<i', int(v * (2 ** (bits - 1) - 1)))[:bits // 8]
    align = channels * bits // 8
    fmt = struct.pack('<IHHIIHH', 16, 1, channels, rate, rate * align, align, bits)
    open(sys.argv[1] + '/' + name, 'wb').write(b'RIFF' + struct.pack('<I', 36 + len(data)) +
        b'WAVEfmt ' + fmt + b'data' + struct.pack('<I', len(data)) + data)
wav('s16.wav', 44100, 2, 16, 2205)
wav('m16.wav', 22050, 1, 16, 1100)
wav('s8.wav', 22050, 2, 8, 1100)
wav('s24.wav', 48000, 2, 24, 1440)
wav('m8.wav', 8000, 1, 8, 800)
PY
# The FFmpeg plug-in's formats: whole short files (MP4 with its index first), so that the
# target reaches the decoders too.
ff() { ffmpeg -loglevel error -y -i "$work/s.wav" -t 0.1 "$@"; }
ffdec=$corpus/ffdec_probe
ff -c:a flac "$ffdec/flac.flac"
ff -c:a libopus "$ffdec/opus.opus"
ff -c:a aac -b:a 64k -movflags +faststart "$ffdec/aac.m4a"
ff -c:a alac -movflags +faststart "$ffdec/alac.m4a"
ff "$ffdec/aiff.aiff"
ff -c:a wavpack "$ffdec/wavpack.wv"
ff -c:a wmav2 "$ffdec/wma.wma"
ff -c:a libvorbis "$ffdec/vorbis.webm"
ff -c:a adpcm_ima_wav "$ffdec/adpcm.wav"

ape() { "$apetool" encode "$1" "$work/$2.wav" "$corpus/ape_decoder/$3.ape" >/dev/null; }
ape 1000 s16 fast_stereo16
ape 2000 s16 normal_stereo16
ape 3000 m16 high_mono16
ape 4000 s8 extrahigh_stereo8
ape 5000 s24 insane_stereo24
ape 2000 m8 normal_mono8
tags_seeds "$work" "$corpus/tags"

# Content sniffing sees every kind: the first 2 KiB of the other targets' seeds are enough.
mkdir -p "$corpus/source_content"
for f in "$corpus"/mpeg_info/* "$corpus"/ogg_info/* "$corpus"/wav_info/* "$corpus"/ffdec_probe/*; do
  head -c 2048 "$f" > "$corpus/source_content/$(basename "$f")"
done
echo "seed corpus written to $corpus"
