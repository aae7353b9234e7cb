# SPDX-License-Identifier: GPL-3.0-or-later
# Shared benchmark helpers: a Release build, timing, and the median of ours/reference ratios.
set -euo pipefail
BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VLK_BENCH_BUILD:-$BENCH_ROOT/build}
RUNS=${VLK_BENCH_RUNS:-5}

bench_build() {
  cmake -S "$BENCH_ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVLK_BUILD_TESTS=OFF \
    >/dev/null
  cmake --build "$BUILD" -j"$(nproc)" >/dev/null
}

# Start of every benchmark: the Release build (unless bench/run.sh made it already) and a scratch
# folder $work that goes away when the script ends.
bench_begin() {
  [[ ${VLK_BENCH_SKIP_BUILD:-} ]] || bench_build
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# "CPU WALL" seconds of one command: the processor seconds (user and system) it and its children
# used, and the wall-clock seconds. CPU time compares the work done whatever else the machine does
# and however many cores each side uses; wall time is shown beside it.
seconds() {
  local TIMEFORMAT='%U %S %R' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1 | tail -1)
  awk '{printf "%.4f %.4f\n", $1 + $2, $3}' <<<"$t"
}

# median_ratio NAME OURS_FN REF_FN: runs both RUNS times, alternating, and prints
# "NAME<TAB>ours<TAB>ref<TAB>median(ours/ref)" in CPU seconds (VLK_BENCH_CLOCK=wall: wall
# seconds), then the other clock's medians and ratio in parentheses.
median_ratio() {
  local name=$1 ours=$2 ref=$3 o r
  local ocpu=() rcpu=() owall=() rwall=() cpu_ratios=() wall_ratios=()
  for ((i = 0; i < RUNS; i++)); do
    read -r o_c o_w <<<"$(seconds "$ours")"
    read -r r_c r_w <<<"$(seconds "$ref")"
    ocpu+=("$o_c") rcpu+=("$r_c") owall+=("$o_w") rwall+=("$r_w")
    cpu_ratios+=("$(echo "$o_c / $r_c" | bc -l)")
    wall_ratios+=("$(echo "$o_w / $r_w" | bc -l)")
  done
  local main=(cpu "$(median "${ocpu[@]}")" "$(median "${rcpu[@]}")" "$(median "${cpu_ratios[@]}")")
  local other=(wall "$(median "${owall[@]}")" "$(median "${rwall[@]}")" "$(median "${wall_ratios[@]}")")
  if [[ ${VLK_BENCH_CLOCK:-cpu} == wall ]]; then
    local swap=("${main[@]}")
    main=("${other[@]}")
    other=("${swap[@]}")
  fi
  printf '%s\t%.3f s %s\t%.3f s %s\t%.3f\t(%s: %.3f s, %.3f s, %.3f)\n' "$name" "${main[1]}" \
    "${main[0]}" "${main[2]}" "${main[0]}" "${main[3]}" "${other[0]}" "${other[1]}" "${other[2]}" \
    "${other[3]}"
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}
