#!/usr/bin/env bash
# Monkey's Audio speed: our encoder and decoder (vlk_apetool) on a 60-second 16-bit stereo file at
# each level, against ffmpeg's decoder, with the plain C++ NN kernels as the vectorisation baseline.
# Times are CPU seconds (user + system) of the whole process, median of RUNS runs, so other load on
# the machine disturbs them less than wall time.
# Usage: bench/ape_bench.sh [BUILD_DIR] [RUNS] [SIGNAL]; SIGNAL is "mixed" (full-band pink noise
# with a sweep on top: level 1000 keeps about 67 % of the PCM size, harder than most music) or
# "pink" (pink noise band-limited by resampling from 48 kHz: about 41 %, as compressible as much
# music). Range coding costs grow with the coded size, so the harder signal codes slower.
set -euo pipefail

build=${1:-build}
runs=${2:-5}
signal=${3:-mixed}
tool="$build/vlk_apetool"
[[ -x $tool ]] || { echo "missing $tool (build the vlk_apetool target)" >&2; exit 1; }
for t in sox ffmpeg python3; do command -v $t >/dev/null || { echo "missing $t" >&2; exit 1; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=60
if [[ $signal == pink ]]; then
    sox -n -r 44100 -c 2 -D -b 16 -t wavpcm "$work/src.wav" synth $seconds pinknoise vol 0.5
else
    sox -r 44100 -c 2 -n -D -b 16 -t wavpcm "$work/src.wav" \
        synth $seconds pinknoise vol 0.35 synth $seconds sine mix 220-880 vol 0.5 2>/dev/null
fi
tail -c +45 "$work/src.wav" >"$work/src.raw"

# CPU seconds (user + system, microsecond resolution) of one command.
cpu() {
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.4f" % (r.ru_utime + r.ru_stime))' "$@"
}
median() { tr ' ' '\n' | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

printf "%-6s %9s %9s %10s %7s | %9s %9s %11s %11s %7s\n" level enc_s xRT enc_scalar nn_gain \
    dec_s ffmpeg_s ours/ffmpeg dec_scalar nn_gain
for level in 1000 2000 3000 4000 5000; do
    ape="$work/l$level.ape"
    enc=() encs=() dec=() decs=() ff=()
    for ((r = 0; r < runs; r++)); do
        enc+=("$(cpu "$tool" encode $level "$work/src.wav" "$ape")")
        encs+=("$(cpu "$tool" --kernels scalar encode $level "$work/src.wav" "$work/scalar.ape")")
        dec+=("$(cpu "$tool" decode "$ape" "$work/ours.raw")")
        decs+=("$(cpu "$tool" --kernels scalar decode "$ape" "$work/scalar.raw")")
        ff+=("$(cpu ffmpeg -nostdin -v error -i "$ape" -f s16le -y "$work/ff.raw")")
    done
    # The figures only count if every path produced the same, exact result.
    cmp -s "$ape" "$work/scalar.ape" || { echo "level $level: scalar encoder differs" >&2; exit 1; }
    for out in ours scalar ff; do
        cmp -s "$work/src.raw" "$work/$out.raw" || { echo "level $level: $out decode differs" >&2; exit 1; }
    done
    e=$(echo "${enc[@]}" | median) es=$(echo "${encs[@]}" | median)
    d=$(echo "${dec[@]}" | median) ds=$(echo "${decs[@]}" | median) f=$(echo "${ff[@]}" | median)
    awk -v l=$level -v e=$e -v es=$es -v d=$d -v ds=$ds -v f=$f -v s=$seconds 'BEGIN {
        m = 0.001; # timer resolution guard
        printf "%-6s %9.3f %8.0fx %10.3f %6.1fx | %9.3f %9.3f %11.2f %11.3f %6.1fx\n",
            l, e, s / (e > m ? e : m), es, es / (e > m ? e : m), d, f, d / (f > m ? f : m), ds,
            ds / (d > m ? d : m) }'
done
