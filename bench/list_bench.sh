#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The main window at library scale: a generated tree of 20,000, 50,000 and 100,000 distinct tiny
# WAV files (a 44-byte header and a few samples of their own, 1,000 to a folder) listed by the
# window offscreen (vlk_list_bench: time from start to the last row's description, through the
# window's own signal) against `vlkconvert --info -r` over the same tree (wall time of the whole
# run), the peak memory of both, and the window sorting and removing all rows.
source "$(dirname "$0")/lib.sh"
bench_begin
SIZES=${VLK_BENCH_LIST_SIZES:-20000 50000 100000}
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config HOME=$work

make_tree() {  # make_tree DIR COUNT
  python3 - "$1" "$2" <<'PY'
import os, struct, sys
root, count = sys.argv[1], int(sys.argv[2])
for n in range(count):
    folder = os.path.join(root, 'd%03d' % (n // 1000))
    if n % 1000 == 0:
        os.makedirs(folder, exist_ok=True)
    samples = struct.pack('<4h', n & 0x7FFF, -(n & 0x7FFF), n % 251, n % 241)
    header = b'RIFF' + struct.pack('<I', 36 + len(samples)) + b'WAVEfmt ' + struct.pack(
        '<IHHIIHH', 16, 1, 2, 44100, 176400, 4, 16) + b'data' + struct.pack('<I', len(samples))
    with open(os.path.join(folder, 'f%06d.wav' % n), 'wb') as f:
        f.write(header + samples)
PY
}

median_of() {  # median_of RUNS COMMAND...: the median of what the command prints
  local values=()
  for ((i = 0; i < RUNS; i++)); do values+=("$("${@:2}")"); done
  median "${values[@]}"
}
gui_last_row() { "$BUILD/vlk_list_bench" "$1" 2>/dev/null | awk '$1 == "last_row" {print $2}'; }
gui_step() { "$BUILD/vlk_list_bench" "$1" 2>/dev/null | awk -v s="$2" '$1 == s {print $2}'; }
cli_wall() { seconds "$BUILD/vlkconvert" --info -r "$1" | awk '{print $2}'; }
peak_kb() { /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1; cat "$work/rss"; }

# What each side takes with a single file, so the memory per listed file can be told apart.
make_tree "$work/one" 1
gui_base=$(peak_kb "$BUILD/vlk_list_bench" "$work/one")
cli_base=$(peak_kb "$BUILD/vlkconvert" --info -r "$work/one")
printf 'list\tfiles\twindow s\tcli s\twindow/cli\twindow MB\tcli MB\tB/file window\tB/file cli\tsort x2 s\tremove all s\n'
declare -A last
for count in $SIZES; do
  tree=$work/tree$count
  make_tree "$tree" "$count"
  "$BUILD/vlkconvert" --info -r "$tree" >/dev/null  # warm page cache for both
  gui=$(median_of "$RUNS" gui_last_row "$tree")
  cli=$(median_of "$RUNS" cli_wall "$tree")
  gui_kb=$(peak_kb "$BUILD/vlk_list_bench" "$tree")
  cli_kb=$(peak_kb "$BUILD/vlkconvert" --info -r "$tree")
  sort=$(gui_step "$tree" sort_twice)
  remove=$(gui_step "$tree" remove_all)
  last[$count]=$gui
  printf 'list\t%d\t%.3f\t%.3f\t%.2f\t%.1f\t%.1f\t%.0f\t%.0f\t%.3f\t%.3f\n' "$count" "$gui" \
    "$cli" "$(echo "$gui / $cli" | bc -l)" "$(echo "$gui_kb / 1024" | bc -l)" \
    "$(echo "$cli_kb / 1024" | bc -l)" "$(echo "($gui_kb - $gui_base) * 1024 / $count" | bc -l)" \
    "$(echo "($cli_kb - $cli_base) * 1024 / $count" | bc -l)" "$sort" "$remove"
  rm -rf "$tree"
done
if [[ -n ${last[50000]:-} && -n ${last[100000]:-} ]]; then
  printf 'list: 100k / 50k window time\t%.2f\t(goal at most 2.2)\n' \
    "$(echo "${last[100000]} / ${last[50000]}" | bc -l)"
fi
