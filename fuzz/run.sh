#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the reader fuzz targets one after another, each on a working copy of its seed corpus
# (fuzz/corpus-<target>/, not committed). Usage: fuzz/run.sh BUILD_DIR [target:seconds ...]
# Default budget: 59 minutes, weighted towards the MPEG library, the largest parser.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: fuzz/run.sh BUILD_DIR [target:seconds ...]}
shift
[ $# -gt 0 ] || set -- mpa_file:600 mpeg_info:480 wav_info:420 wav_stream:120 ogg_info:360 ape_info:240 twinvq_info:240 \
    ape_decoder:600 ffdec_probe:600 tags:600 settings_files:120
for spec in "$@"; do
    target=${spec%%:*}
    seconds=${spec#*:}
    work=$here/corpus-$target
    mkdir -p "$work"
    cp -n "$here/corpus/$target"/* "$work/" 2>/dev/null || true
    case $target in
        mpa_file|mpeg_info) maxlen=40000 ;;  # past the 16384-byte search window
        ape_decoder) maxlen=65536 ;;         # a few whole frames
        ffdec_probe) maxlen=20000 ;;         # the whole short seed files
        tags) maxlen=65536 ;;                # a tag or two before the audio
        *) maxlen=8192 ;;
    esac
    echo "== $target: ${seconds}s"
    "$build/fuzz_$target" -max_total_time="$seconds" -max_len=$maxlen -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$here/" "$work" 2>&1 |
        grep -E "^(Done|stat::|==[0-9]+==ERROR|SUMMARY|Test unit written|MS: )" || true
done
