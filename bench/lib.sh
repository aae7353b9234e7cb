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

# Wall-clock seconds of one command; with VLK_BENCH_CLOCK=cpu, the processor seconds (user and
# system) it and its children used, which other work on a shared machine disturbs far less.
seconds() {
  if [[ ${VLK_BENCH_CLOCK:-} == cpu ]]; then
    local TIMEFORMAT='%U + %S'
    { time "$@" >/dev/null 2>&1; } 2>&1 | bc -l
    return
  fi
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# median_ratio NAME OURS_FN REF_FN: runs both RUNS times, alternating, and prints
# "NAME<TAB>ours_median<TAB>ref_median<TAB>median(ours/ref)".
median_ratio() {
  local name=$1 ours=$2 ref=$3 ratios=() o r ours_t=() ref_t=()
  for ((i = 0; i < RUNS; i++)); do
    o=$(seconds "$ours")
    r=$(seconds "$ref")
    ours_t+=("$o")
    ref_t+=("$r")
    ratios+=("$(echo "$o / $r" | bc -l)")
  done
  printf '%s\t%.3f s\t%.3f s\t%.3f\n' "$name" "$(median "${ours_t[@]}")" \
    "$(median "${ref_t[@]}")" "$(median "${ratios[@]}")"
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}
