#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds the test suites with AddressSanitizer and UndefinedBehaviorSanitizer (build-test/)
# and runs them; the threaded units run once more under ThreadSanitizer (build-tsan/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLK_SANITIZE=thread \
  -DVLK_BUILD_GUI=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target vlk_core_tests
TSAN_OPTIONS="halt_on_error=1" build-tsan/vlk_core_tests --gtest_filter='*Scheduler*:EncWavPcmThread.*:EngineTable.*:RowReader.*' \
  --gtest_brief=1

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLK_SANITIZE=address >/dev/null
cmake --build build-test -j"$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j"$jobs"
