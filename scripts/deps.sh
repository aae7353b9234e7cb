#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, the tests and the benchmarks need, when any is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libmad0-dev libogg-dev libvorbis-dev libmp3lame-dev libsoxr-dev libtag1-dev libgtest-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libmpg123-dev
  libflac-dev libopusenc-dev libopus-dev libebur128-dev
  fonts-wqy-zenhei
  ffmpeg sox lame mpg123 vorbis-tools twolame xvfb xauth imagemagick bc ccache parallel strace python3-mutagen
  appstream dpkg-dev fakeroot file python3 flac wavpack opus-tools loudgain
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
