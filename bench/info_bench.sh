#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Row-text speed against ffprobe doing the same work (format, channels, rate, bit rate and
# duration from the headers): 1,000 files of mixed kinds (WAV, MP3 CBR/VBR/tagged, MP2, Ogg
# Vorbis, APE and TwinVQ headers, unknown) described in one vlkconvert --info run versus ffprobe
# over the same files, one process per file (it takes one input), one per core through GNU
# parallel. A second line shows what ffprobe's start-ups alone cost in that batch, a third pits
# ours against one ffmpeg process describing all the WAV, MP3 and Ogg files at once.
source "$(dirname "$0")/lib.sh"
bench_begin
COUNT=${VLK_BENCH_INFO_FILES:-1000}

k=$work/kinds
mkdir "$k"
sox -n -r 44100 -c 2 -b 16 "$k/a.wav" synth 0.5 sine 440 sine 660
ffmpeg -loglevel error -i "$k/a.wav" -ar 22050 -ac 1 "$k/b.wav"
lame --quiet -b 128 "$k/a.wav" "$k/c.mp3"
lame --quiet -V 4 "$k/a.wav" "$k/d.mp3"
lame --quiet -b 64 --tt title --ta artist --add-id3v2 --pad-id3v2-size 4096 "$k/a.wav" "$k/e.mp3"
twolame --quiet -b 192 "$k/a.wav" "$k/f.mp2"
oggenc -Q -q 3 -o "$k/g.ogg" "$k/a.wav"
oggenc -Q --managed -b 128 -m 128 -M 128 -o "$k/h.ogg" "$k/a.wav"
python3 - "$k" <<'PY'
import struct, sys
k = sys.argv[1]
open(k + '/i.ape', 'wb').write(b'MAC ' + struct.pack('<H', 3990) + bytes(62) +
                                struct.pack('<HHI', 16, 2, 44100) + bytes(40000))
open(k + '/j.vqf', 'wb').write(b'TWIN97012000' + struct.pack('>I', 100) + b'COMM' +
                                struct.pack('>IIII', 12, 1, 160, 44) + bytes(30000))
PY
cp "$k/a.wav" "$k/l.txt"
kinds=("$k"/*)
mkdir "$work/files"
for ((i = 0; i < COUNT; i++)); do
  src=${kinds[i % ${#kinds[@]}]}
  cp "$src" "$work/files/f$i.${src##*.}"
done
files=("$work/files"/*)

# Both exit non-zero for the files they cannot describe (the text file, TwinVQ for ffprobe); that
# is part of the work, not a failure of the benchmark.
ours() { "$BUILD/vlkconvert" --info "${files[@]}" || true; }
ref() {
  parallel -j "$(nproc)" ffprobe -v quiet -show_entries \
    stream=codec_name,channels,sample_rate,bit_rate:format=duration -of csv {} ::: "${files[@]}" ||
    true
}
startups() { parallel -j "$(nproc)" ffprobe -version ::: "${files[@]}"; }
# ffmpeg describes every input it is given in one process, but stops at the first it cannot open:
# this pair takes the WAV, MP3 and Ogg files only, ours on the same files.
opened=()
for f in "${files[@]}"; do [[ $f == *.wav || $f == *.mp3 || $f == *.ogg ]] && opened+=("$f"); done
inputs=()
for f in "${opened[@]}"; do inputs+=(-i "$f"); done
ours_opened() { "$BUILD/vlkconvert" --info "${opened[@]}" || true; }
# It exits non-zero for want of an output once the inputs are described.
ref_one() { ffmpeg -nostdin -hide_banner "${inputs[@]}" || true; }
ours >/dev/null 2>&1
ref >/dev/null 2>&1  # both start from a warm page cache
median_ratio "info: row texts of $COUNT mixed files (ffprobe per file)" ours ref
median_ratio "info: ($COUNT ffprobe start-ups alone, against the batch above)" startups ref
median_ratio "info: row texts of ${#opened[@]} WAV/MP3/Ogg files (one ffmpeg -i ... -i ...)" \
  ours_opened ref_one
