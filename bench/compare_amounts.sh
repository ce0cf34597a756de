#!/usr/bin/env bash
# Runs the amount benchmark (both sides in one run) and prints the medians,
# the ratios against the standard library and each ratio's target: typed
# texts, long texts of 10 to 19 digits, and the written texts. The 15
# repetitions of each side are interleaved at random, so that a busy spell on
# a shared machine falls on both sides alike rather than on whichever ran at
# the time.
#   bench/compare_amounts.sh [path/to/amount_bench]
set -euo pipefail
bench=${1:-build/release/bench/amount_bench}
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}
for ours, theirs, target in [("ReadField", "FromChars", 0.9),
                             ("ReadFieldLong", "FromCharsLong", 1.0),
                             ("FormatAmount3", "ToCharsFixed3", 0.6)]:
    ratio = median[ours] / median[theirs]
    print(f"{ours:14} {median[ours]:7.1f} ns   {theirs:14} {median[theirs]:7.1f} ns   "
          f"ratio {ratio:.2f} (target <= {target}: {'met' if ratio <= target else 'MISSED'})")
PY
