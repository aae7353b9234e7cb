#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a built tree (argument: the tree) and checks it: its control
# fields and file list, then an extraction into a scratch root whose vlkconvert prints its
# version and converts through every kind of plug-in, found only in the installed layout.
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack did not build the package"
fi
debs=("$scratch"/out/vlk_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one vlk_*.deb, found: ${debs[*]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
version=$(sed -n 's/^project(vlk VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == vlk ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), want $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(basename "$deb") == "vlk_${version}_$arch.deb" ]] || fail "file name $(basename "$deb")"
[[ -n $(field Maintainer) && -n $(field Description) ]] || fail "no Maintainer or Description"
depends=$(field Depends)
# The libraries the plug-ins load at run time, and some of those the binaries link, which only
# dpkg-shlibdeps can have added.
for package in libmpg123-0 libmad0 libogg0 libvorbis0a libvorbisenc2 libmp3lame0 libc6 libsoxr0 \
  libqt6widgets6 libflac12 libopusenc0 libebur128-1; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

# The file list: everything under /usr, the expected files, every plug-in of the tree.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|/$||' | sort >"$scratch/list"
if grep -vE '^\.(/usr(/.*)?)?$' "$scratch/list"; then fail "files outside /usr"; fi
plugins=./usr/lib/$triplet/vlk/Plugins
expected=(
  ./usr/bin/vlk ./usr/bin/vlkconvert
  ./usr/share/applications/vlk.desktop
  ./usr/share/icons/hicolor/scalable/apps/vlk.svg
  ./usr/share/metainfo/io.github.velk.vlk.metainfo.xml
  ./usr/share/mime/packages/vlk-mime.xml
  ./usr/share/man/man1/vlk.1.gz ./usr/share/man/man1/vlkconvert.1.gz
  ./usr/share/bash-completion/completions/vlkconvert
  ./usr/share/doc/vlk/copyright
)
for plugin in "$build"/Plugins/*.so; do expected+=("$plugins/$(basename "$plugin")"); done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$scratch/list" || fail "the package lacks $path"
done

# Installed into a scratch root.
root=$scratch/root
dpkg -x "$deb" "$root"
for link in "$root/usr/lib/$triplet/vlk/Plugins"/*; do
  if [[ -L $link ]]; then
    target=$(readlink "$link")
    [[ $target == /usr/lib/* && -e $target ]] || fail "$(basename "$link") -> $target"
  fi
done
for page in vlk vlkconvert; do
  gzip -t "$root/usr/share/man/man1/$page.1.gz" || fail "$page.1.gz"
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH ${page^^} 1" || fail "$page.1.gz"
done
bash -n "$root/usr/share/bash-completion/completions/vlkconvert" || fail "bash completion"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.velk.vlk.metainfo.xml" ||
    fail "metainfo"
fi

# The installed program finds its plug-ins by its own place: nothing points it elsewhere.
unset VLK_PLUGIN_DIR
vlkconvert=$root/usr/bin/vlkconvert
[[ $("$vlkconvert" --version) == "vlkconvert $version" ]] || fail "--version: $("$vlkconvert" --version)"
work=$scratch/work
mkdir -p "$work/mp3" "$work/back" "$work/ogg" "$work/ape"
python3 - "$work/tone.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", int(8000 * math.sin(i / 20)), int(6000 * math.sin(i / 13)))
                           for i in range(44100)))
PY
cd "$work"
# LAME's plug-in, then an MP3 decoder link back to WAV; the Vorbis links; our own Monkey's Audio.
convert() { "$vlkconvert" -q --lang en "$@" || fail "vlkconvert $*"; }
convert --target lame --bitrate 128 -o mp3 tone.wav >/dev/null
convert --target wav -o back mp3/tone.mp3 >/dev/null
convert --target ogg -o ogg tone.wav >/dev/null
convert --target ape -o ape ogg/tone.ogg >/dev/null
for output in mp3/tone.mp3 back/tone.wav ogg/tone.ogg ape/tone.ape; do
  [[ -s $output ]] || fail "no $output"
done
echo "package $(basename "$deb"): $(wc -l <"$scratch/list") entries, installed layout converts"
