#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds the Release tree (build/, as scripts/run.sh does) and makes the Debian package
# build/package/vlk_<version>_<arch>.deb from it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVLK_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
cpack -G DEB --config build/CPackConfig.cmake -B build/package >/dev/null
ls build/package/vlk_*.deb
