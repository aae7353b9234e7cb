#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Monkey's Audio speed: our encoder and decoder (vlk_apetool) at each level on 60 seconds of three
# 16-bit stereo signals, against ffmpeg's decoder and, when given, an earlier vlk_apetool build;
# then the whole program: vlkconvert from APE to WAV against ffmpeg's decoder writing a WAV, and,
# when VLK_BENCH_MAC names the reference encoder's command-line tool (built outside this
# repository), vlkconvert from WAV to APE against its encoder and from APE to WAV against its
# decoder (-d).
# Times are CPU seconds (user + system) of the whole process, median of RUNS runs taken in turns,
# so other load on the machine disturbs them less than wall time and hits every column alike.
# Usage: bench/ape_bench.sh [BUILD_DIR] [RUNS] [SIGNALS] [BASELINE_TOOL]
#   SIGNALS: comma-separated from music, pink, speech (default all three):
#     music  plucked-string chords over a quiet noise floor (level 1000 keeps about 30 % of the
#            PCM size);
#     pink   full-band pink noise (about 70 %: the hardest case for the range coder);
#     speech espeak-ng reading a text, the second channel a delayed, quieter copy (falls back to
#            a sox-made stand-in of voiced bursts and pauses when espeak-ng is missing).
#   BASELINE_TOOL: another vlk_apetool (say, a copy of an older build) timed on the same files;
#     its files must equal ours byte for byte.
set -euo pipefail

build=${1:-build}
runs=${2:-5}
signals=${3:-music,pink,speech}
base=${4:-}
tool="$build/vlk_apetool"
[[ -x $tool ]] || { echo "missing $tool (build the vlk_apetool target)" >&2; exit 1; }
[[ -z $base || -x $base ]] || { echo "missing baseline $base" >&2; exit 1; }
for t in sox ffmpeg python3; do command -v $t >/dev/null || { echo "missing $t" >&2; exit 1; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=60
fmt=(-r 44100 -c 2 -b 16 -t wavpcm)

make_signal() {
    local out=$1
    case $2 in
        music)
            # Four chords of three plucked notes each, repeated, over pink noise at -50 dB.
            local i=0 chord
            for chord in "C3 E4 G4" "A2 C4 E4" "F2 A3 C4" "G2 B3 D4"; do
                read -r a b c <<<"$chord"
                sox -n "${fmt[@]}" "$work/chord$i.wav" synth 1 pluck $a pluck $b pluck $c \
                    remix 1,2v0.8 1v0.8,3 vol 0.6
                i=$((i + 1))
            done
            sox "$work"/chord{0,1,2,3}.wav "$work/bar.wav"
            sox -n "${fmt[@]}" "$work/floor.wav" synth $seconds pinknoise vol 0.003
            sox "$work/bar.wav" "${fmt[@]}" "$work/notes.wav" repeat $((seconds / 4)) trim 0 $seconds
            sox -m "$work/notes.wav" "$work/floor.wav" "${fmt[@]}" "$out"
            ;;
        pink)
            sox -n "${fmt[@]}" "$out" synth $seconds pinknoise vol 0.5
            ;;
        speech)
            if command -v espeak-ng >/dev/null; then
                espeak-ng -w "$work/voice.wav" -s 150 "The quick brown fox jumps over the lazy \
dog. Monkey's Audio codes each frame with a predictor and adaptive filters, then a range coder. \
Speech has pauses, voiced sounds and hiss, which makes it a different kind of input than music."
            else
                sox -n -r 22050 -c 1 -b 16 "$work/voice.wav" synth 0.3 sawtooth 120 \
                    synth 0.3 sine amod 5 pad 0 0.2 repeat 9
            fi
            sox "$work/voice.wav" -r 44100 -c 1 -b 16 "$work/mono.wav" repeat 40 trim 0 $seconds
            sox "$work/mono.wav" "$work/late.wav" pad 0.0004 trim 0 $seconds vol 0.7
            sox -M "$work/mono.wav" "$work/late.wav" "${fmt[@]}" "$out"
            ;;
        *)
            echo "unknown signal $2" >&2
            exit 1
            ;;
    esac
}

# CPU seconds (user + system, microsecond resolution) of one command.
cpu() {
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.4f" % (r.ru_utime + r.ru_stime))' "$@"
}
median() { tr ' ' '\n' | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

echo "ours: $tool${base:+   baseline: $base}   runs: $runs (medians of CPU seconds)"
echo "ffmpeg: ffmpeg -i IN.ape -f s16le OUT.raw (decodes to raw PCM, as ours does)"
for signal in ${signals//,/ }; do
    make_signal "$work/src.wav" "$signal"
    tail -c +45 "$work/src.wav" >"$work/src.raw"
    echo
    echo "== $signal: $seconds s, 16-bit stereo 44.1 kHz"
    printf "%-6s %6s %9s %9s %8s | %9s %9s %9s %8s %11s\n" level ratio enc_s base_enc_s speedup \
        dec_s base_dec_s ffmpeg_s speedup ours/ffmpeg
    for level in 1000 2000 3000 4000 5000; do
        ape="$work/l$level.ape"
        enc=() benc=() dec=() bdec=() ff=()
        for ((r = 0; r < runs; r++)); do
            enc+=("$(cpu "$tool" encode $level "$work/src.wav" "$ape")")
            dec+=("$(cpu "$tool" decode "$ape" "$work/ours.raw")")
            ff+=("$(cpu ffmpeg -nostdin -v error -i "$ape" -f s16le -y "$work/ff.raw")")
            if [[ -n $base ]]; then
                benc+=("$(cpu "$base" encode $level "$work/src.wav" "$work/base.ape")")
                bdec+=("$(cpu "$base" decode "$ape" "$work/base.raw")")
            fi
        done
        # The figures only count if every path produced the same, exact result.
        "$tool" --kernels scalar encode $level "$work/src.wav" "$work/scalar.ape" >/dev/null
        "$tool" --kernels scalar decode "$ape" "$work/scalar.raw" >/dev/null
        cmp -s "$ape" "$work/scalar.ape" || { echo "level $level: scalar encoder differs" >&2; exit 1; }
        outs=(ours scalar ff)
        if [[ -n $base ]]; then
            cmp -s "$ape" "$work/base.ape" || { echo "level $level: baseline encoder differs" >&2; exit 1; }
            outs+=(base)
        fi
        for out in "${outs[@]}"; do
            cmp -s "$work/src.raw" "$work/$out.raw" || { echo "level $level: $out decode differs" >&2; exit 1; }
        done
        e=$(echo "${enc[@]}" | median) d=$(echo "${dec[@]}" | median) f=$(echo "${ff[@]}" | median)
        be=nan bd=nan
        [[ -n $base ]] && be=$(echo "${benc[@]}" | median) && bd=$(echo "${bdec[@]}" | median)
        size=$(stat -c %s "$ape") pcm=$(stat -c %s "$work/src.raw")
        awk -v l=$level -v e=$e -v be=$be -v d=$d -v bd=$bd -v f=$f -v z=$size -v p=$pcm 'BEGIN {
            m = 0.001; # timer resolution guard
            printf "%-6s %5.1f%% %9.3f %9s %8s | %9.3f %9s %9.3f %8s %11.2f\n", l, 100 * z / p, e,
                be == "nan" ? "-" : sprintf("%.3f", be),
                be == "nan" ? "-" : sprintf("%.2fx", be / (e > m ? e : m)), d,
                bd == "nan" ? "-" : sprintf("%.3f", bd),
                f, bd == "nan" ? "-" : sprintf("%.2fx", bd / (d > m ? d : m)), d / (f > m ? f : m) }'
    done
done

# The whole program on the last signal, as a user runs it: CPU seconds, medians of RUNS.
convert="$build/vlkconvert"
[[ -x $convert ]] || exit 0
mac=${VLK_BENCH_MAC:-}
echo
echo "== vlkconvert on $signal (CPU seconds)"
printf "%-6s %9s %9s %11s %9s %11s %9s %9s %11s\n" level to_wav ffmpeg ours/ffmpeg mac_dec \
    ours/mac_dec to_ape mac ours/mac
for level in 1000 2000 3000 4000 5000; do
    ape="$work/l$level.ape"
    mkdir -p "$work/conv"
    w=() f=() a=() m=() md=()
    for ((r = 0; r < runs; r++)); do
        rm -f "$work/conv"/*
        w+=("$(cpu "$convert" --quiet --overwrite --target wav -o "$work/conv" "$ape")")
        f+=("$(cpu ffmpeg -nostdin -v error -i "$ape" -y "$work/ff.wav")")
        a+=("$(cpu "$convert" --quiet --overwrite --target ape --level $((level / 1000)) -o "$work/conv" "$work/src.wav")")
        if [[ -n $mac ]]; then
            m+=("$(cpu "$mac" "$work/src.wav" "$work/mac.ape" -c$level)")
            md+=("$(cpu "$mac" "$ape" "$work/mac.wav" -d)")
        fi
    done
    wm=$(echo "${w[@]}" | median) fm=$(echo "${f[@]}" | median) am=$(echo "${a[@]}" | median)
    mm=nan dm=nan
    [[ -n $mac ]] && mm=$(echo "${m[@]}" | median) && dm=$(echo "${md[@]}" | median)
    awk -v l=$level -v w=$wm -v f=$fm -v a=$am -v m=$mm -v d=$dm 'BEGIN {
        printf "%-6s %9.3f %9.3f %11.2f %9s %11s %9.3f %9s %11s\n", l, w, f,
            w / (f > 0.001 ? f : 0.001), d == "nan" ? "-" : sprintf("%.3f", d),
            d == "nan" ? "-" : sprintf("%.2f", w / d), a,
            m == "nan" ? "-" : sprintf("%.3f", m), m == "nan" ? "-" : sprintf("%.2f", a / m) }'
done
