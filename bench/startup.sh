#!/usr/bin/env bash
# Starts the real calculator and the floor program (the same controls, no
# behaviour) alternately on a private Xvfb, RUNS times each, and prints the
# medians side by side with their ratios: time to the first painted window,
# peak memory, and the time from a key press in TTC to the repainted outputs.
#   bench/startup.sh [build dir] [runs]
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
build=${1:-build/release}
runs=${2:-30}
tva=$build/app/tva
floor=$build/bench/tva_floor
probe=$build/bench/first_paint
for f in "$tva" "$floor" "$probe"; do [ -x "$f" ] || { echo "missing $f: build the release preset first" >&2; exit 1; }; done

results=$(mktemp)
trap 'tva_stop_xvfb; rm -f "$results"' EXIT
tva_start_xvfb
export DISPLAY=$TVA_XVFB_DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

# In tva, TTC 12 and TVA % 20 first, so that every timed key recomputes the
# outputs; then the cursor goes back to the end of TTC.
# A probe that fails has said why on stderr; the measurement stops there.
measure() {
  local name=$1 line
  shift
  line=$("$probe" --keys 10 "$@") || { echo "startup.sh: stopped, first_paint failed on $name" >&2; exit 1; }
  echo "$name $line" >>"$results"
}
for _ in $(seq "$runs"); do
  measure floor -- "$floor"
  measure tva --prepare "1 2 Return 2 0 shift+Tab End" -- "$tva"
done

python3 - "$results" "$runs" <<'PY'
import re, statistics, sys
rows = {"floor": [], "tva": []}
for line in open(sys.argv[1]):
    name, rest = line.split(" ", 1)
    rows[name].append({k: float(v) for k, v in re.findall(r"(\w+)=([\d.]+)", rest)})
med = {n: {k: statistics.median(r[k] for r in rs) for k in rs[0]} for n, rs in rows.items()}
f, t = med["floor"], med["tva"]
print(f"{sys.argv[2]} runs each, medians        floor      tva    ratio")
print(f"start-up to first paint (ms) {f['startup_ms']:9.1f} {t['startup_ms']:8.1f} {t['startup_ms'] / f['startup_ms']:8.2f}")
print(f"peak memory (KiB)            {f['rss_kb']:9.0f} {t['rss_kb']:8.0f} {t['rss_kb'] / f['rss_kb']:8.2f}")
print(f"key to repaint (ms)          {f['key_ms']:9.3f} {t['key_ms']:8.3f}   {t['key_ms'] - f['key_ms']:+.3f} ms")
print(f"slowest key to repaint (ms)  {f['key_max_ms']:9.3f} {t['key_max_ms']:8.3f}")
PY
