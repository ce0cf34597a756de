#!/usr/bin/env bash
# Starts tva.exe and an empty window built with the same static Qt
# (tva_bare.exe) alternately under Wine on a private Xvfb, RUNS times each,
# and prints the medians of the time to the first painted window and their
# ratio; and, for tva.exe, the time from a key press in TTC to the repainted
# outputs. Under Wine an absolute time says little of Windows; the ratio says
# what tva adds to what Qt alone costs.
#   bench/wine_startup.sh [runs]      (after scripts/build-windows)
# TVA_EXE and TVA_BARE_EXE name other builds of the two (an earlier Qt's).
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
root=$(tva_root)
cd "$root"
runs=${1:-20}
tva=${TVA_EXE:-build/windows/tva.exe}
bare=${TVA_BARE_EXE:-build/windows/tva_bare.exe}
for f in "$tva" "$bare"; do
  [ -f "$f" ] || { echo "missing $f: run scripts/build-windows first" >&2; exit 1; }
done
tva_install_deps wine wine64 fonts-wine fonts-liberation xvfb xauth g++ libx11-dev libxdamage-dev libxtst-dev python3

scratch=$(mktemp -d)
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  tva_stop_xvfb
  rm -rf "$scratch"
}
trap cleanup EXIT
# The probe is a program of this machine, watching Wine's X windows.
g++ -O2 -std=c++20 -o "$scratch/first_paint" bench/first_paint.cpp -lX11 -lXdamage -lXtst
tva_start_xvfb
export DISPLAY=$TVA_XVFB_DISPLAY
tva_wine_prefix "$scratch"

results=$scratch/results
# In tva, TTC 12 and TVA % 20 first, so that every timed key recomputes the
# outputs; then the cursor goes back to the end of TTC.
measure() {
  local name=$1 line keys=(--keys 0)
  [ "$name" = tva ] && keys=(--keys 10 --prepare "1 2 Return 2 0 shift+Tab End")
  line=$("$scratch/first_paint" "${keys[@]}" -- wine "$2" 2>/dev/null) ||
    { echo "wine_startup.sh: stopped, first_paint failed on $name" >&2; exit 1; }
  echo "$name $line" >>"$results"
  sleep 0.3
}
# One start of each first, not counted: Wine reads its own DLLs from disk
# the first time.
measure warm-up "$bare"
measure warm-up "$tva"
: >"$results"
# Each run starts the two in turn, the first one alternating, so that
# neither always follows the other.
for run in $(seq "$runs"); do
  if [ $((run % 2)) -eq 1 ]; then
    measure bare "$bare"; measure tva "$tva"
  else
    measure tva "$tva"; measure bare "$bare"
  fi
done

python3 - "$results" "$runs" "$(stat -c %s "$tva")" "$(stat -c %s "$bare")" <<'PY'
import re, statistics, sys
times = {"bare": [], "tva": []}
keys = []
for line in open(sys.argv[1]):
    name, rest = line.split(" ", 1)
    times[name].append(float(re.search(r"startup_ms=([\d.]+)", rest).group(1)))
    if name == "tva":
        keys.append(float(re.search(r"key_ms=([\d.]+)", rest).group(1)))
b, t = (statistics.median(times[n]) for n in ("bare", "tva"))
q = lambda xs: statistics.quantiles(xs, n=4)
print(f"{sys.argv[2]} interleaved starts each under Wine, to the first painted window")
print(f"                 median    quartiles          size")
print(f"empty Qt window {b:7.1f} ms  {q(times['bare'])[0]:6.1f}-{q(times['bare'])[2]:6.1f} ms  {int(sys.argv[4]):>11,} bytes")
print(f"tva.exe         {t:7.1f} ms  {q(times['tva'])[0]:6.1f}-{q(times['tva'])[2]:6.1f} ms  {int(sys.argv[3]):>11,} bytes")
print(f"ratio {t / b:.2f} (target <= 1.15: {'met' if t / b <= 1.15 else 'MISSED'})")
print(f"tva.exe, key in TTC to repainted outputs: median of the runs' medians {statistics.median(keys):.1f} ms")
PY
