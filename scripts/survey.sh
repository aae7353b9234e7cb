#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Survey of real files: converts every file of a folder to each target with vlkconvert and checks
# the outputs against ffmpeg's own decode of the source (length, and agreement for the lossless
# targets). Prints one table of counts per kind of source (by what ffprobe finds inside) and
# target, and lists every file that failed a check.
#
#   scripts/survey.sh VLKCONVERT CORPUS WORK [TARGET...]    (targets: wav lame ogg flac opus)
#
# The corpus stays outside the repository: files from other people's packages are never
# committed. WORK is emptied first, unless VLK_SURVEY_RECHECK=1 asks to check the outputs a
# previous run left there again.
set -euo pipefail

[[ $# -ge 3 ]] || { sed -n 7p "$0" >&2; exit 2; }
vlk=$(realpath "$1") corpus=$(realpath "$2") work=$3
shift 3
targets=("${@:-wav lame ogg flac opus}")
read -r -a targets <<<"${targets[*]}"
[[ ${VLK_SURVEY_RECHECK:-} == 1 ]] || rm -rf "$work"
mkdir -p "$work" && work=$(realpath "$work")

# Our own defaults, except that the lossless targets keep the source's bits and channels, so the
# outputs can be held against ffmpeg's decode sample by sample.
settings="$work/settings"
mkdir -p "$settings/vlk"
export XDG_CONFIG_HOME=$settings HOME=$settings
for t in "${targets[@]}"; do
  [[ ${VLK_SURVEY_RECHECK:-} == 1 ]] && break
  options=()
  [[ $t == wav ]] && options=(--set wav.source_bits=1 --set wav.source_channels=1)
  mkdir -p "$work/$t"
  # One run per target over the whole folder, several files at once; failures are counted below.
  "$vlk" --target "$t" -o "$work/$t" --overwrite --flat -j 2 "${options[@]}" "$corpus"/* \
    >"$work/$t.log" 2>&1 || true
done

python3 - "$corpus" "$work" "${targets[@]}" <<'EOF'
import collections, multiprocessing, os, subprocess, sys, tempfile

corpus, work, targets = sys.argv[1], sys.argv[2], sys.argv[3:]
suffix = {"wav": ".wav", "lame": ".mp3", "ogg": ".ogg", "flac": ".flac", "opus": ".opus"}
lossless = {"wav", "flac"}

def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "format=format_name:stream=codec_name,channels,sample_rate",
                          "-of", "default=nw=1", path], capture_output=True, text=True).stdout
    facts = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return facts if "codec_name" in facts else None

def decode(path, dest, channels=None, rate=None):
    """ffmpeg's decode as 32-bit float WAV; its length in sample frames."""
    cmd = ["ffmpeg", "-v", "error", "-y", "-i", path, "-map", "0:a:0"]
    if channels: cmd += ["-ac", str(channels)]
    if rate: cmd += ["-ar", str(rate)]
    cmd += ["-c:a", "pcm_f32le", dest]
    if subprocess.run(cmd, capture_output=True).returncode != 0: return None
    out = subprocess.run(["soxi", "-s", dest], capture_output=True, text=True).stdout.strip()
    return int(out) if out.isdigit() else None

def rms_db(*args):
    out = subprocess.run(["sox", *args, "-n", "stats"], capture_output=True, text=True).stderr
    for line in out.splitlines():
        if line.startswith("RMS lev dB"): return float(line.split()[3])
    return None

def snr(ref, out):
    signal = rms_db(ref)
    noise = rms_db("-m", "-v", "1", ref, "-v", "-1", out)
    if signal is None or noise is None: return None
    if noise == float("-inf") or noise < -200: return float("inf")
    return signal - noise

def check(name):
    """The counts and failed checks of one source over every target."""
    rows = collections.defaultdict(collections.Counter)
    failures = []
    scratch = tempfile.mkdtemp(dir=work)
    src = os.path.join(corpus, name)
    facts = probe(src)
    kind = f'{facts["format_name"]}/{facts["codec_name"]}' if facts else "not audio to ffmpeg"
    refs = {}  # ffmpeg's decode of the source, once per layout the outputs ask for
    for t in targets:
        row = rows[(kind, t)]
        row["files"] += 1
        out = os.path.join(work, t, os.path.splitext(name)[0] + suffix[t])
        if not os.path.exists(out):
            row["not converted"] += 1
            if facts: failures.append((t, name, "not converted"))
            continue
        row["converted"] += 1
        o = probe(out)
        if not o or not facts:
            failures.append((t, name, "output unreadable" if not o else "source unreadable"))
            continue
        ch, rate = int(o["channels"]), int(o["sample_rate"])
        tmp_ref = os.path.join(scratch, f"ref-{ch}-{rate}.wav")
        tmp_out = os.path.join(scratch, "out.wav")
        if (ch, rate) not in refs: refs[(ch, rate)] = decode(src, tmp_ref, ch, rate)
        n_ref = refs[(ch, rate)]
        n_out = decode(out, tmp_out)
        if n_ref is None or n_out is None:
            failures.append((t, name, "ffmpeg could not decode"))
            continue
        if n_ref == n_out: row["length exact"] += 1
        # A lossy codec's own delay handling, or a resampler's rounding: within a millisecond.
        if abs(n_ref - n_out) <= rate // 1000: row["length within 1 ms"] += 1
        else: failures.append((t, name, f"length {n_out}, ffmpeg {n_ref}"))
        if t in lossless:
            s = snr(tmp_ref, tmp_out) if n_ref == n_out else None
            if s is not None and s >= 40: row["SNR >= 40 dB"] += 1
            else: failures.append((t, name, f"SNR {s}"))
    subprocess.run(["rm", "-rf", scratch])
    return rows, failures

rows = collections.defaultdict(collections.Counter)
failures = []
with multiprocessing.Pool(int(os.environ.get("VLK_SURVEY_JOBS", "2"))) as pool:
    for file_rows, file_failures in pool.map(check, sorted(os.listdir(corpus))):
        for key, counts in file_rows.items(): rows[key].update(counts)
        failures += file_failures

columns = ["files", "converted", "length exact", "length within 1 ms", "SNR >= 40 dB"]
print("| kind (content) | target | " + " | ".join(columns) + " |")
print("|---|---|" + "---|" * len(columns))
for (kind, t), row in sorted(rows.items()):
    cells = [str(row[c]) if c != "SNR >= 40 dB" or t in lossless else "-" for c in columns]
    print(f"| {kind} | {t} | " + " | ".join(cells) + " |")
totals = collections.Counter()
for (kind, t), row in rows.items(): totals[t] += row["converted"]
print("\nconverted per target:", dict(totals))
print("\nfailed checks:")
for f in failures: print("  ", *f)
EOF
