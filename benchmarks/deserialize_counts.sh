#!/usr/bin/env bash
# Machine instructions per SPIR-V instruction of decoding (and of destroying the module), per
# shape, counted by callgrind (stable where wall time is not).
# Usage: benchmarks/deserialize_counts.sh BUILD_DIR [SHAPE[:SCALE[:MODE]]...]
set -euo pipefail
build=${1:?usage: deserialize_counts.sh BUILD_DIR [SHAPE[:SCALE[:MODE]]...]}
shift
runs=("$@")
if [ ${#runs[@]} -eq 0 ]; then
  runs=(straight_line:1:plain)
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf "%-34s %12s %12s\n" "shape" "decode i/i" "teardown i/i"
for r in "${runs[@]}"; do
  IFS=: read -r shape scale mode <<<"$r"
  scale=${scale:-1}
  mode=${mode:-plain}
  count() {
    valgrind --tool=callgrind --callgrind-out-file="$out/$2.out" --toggle-collect="$1" \
      "$build/decode_counts" "$shape" "$scale" "$mode" >"$out/n" 2>/dev/null
    grep -E '^(summary|totals):' "$out/$2.out" | head -1 | awk '{print $2}'
  }
  decode=$(count 'vesk::bench::countedDecode*' decode)
  teardown=$(count 'vesk::bench::countedTeardown*' teardown)
  n=$(cat "$out/n")
  awk -v r="$shape/${scale}x/$mode" -v d="$decode" -v t="$teardown" -v n="$n" \
    'BEGIN { printf "%-34s %12.1f %12.1f\n", r, d / n, t / n }'
done
