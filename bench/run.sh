#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark and prints one table: name, our median time, the reference's, and the
# median ratio ours/reference.
source "$(dirname "$0")/lib.sh"
bench_build
export VLK_BENCH_SKIP_BUILD=1
printf 'benchmark\tours\treference\tratio\n'
for b in "$(dirname "$0")"/*_bench.sh; do
  bash "$b"
done
