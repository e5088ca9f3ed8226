#!/usr/bin/env bash
# Instructions per step of ir_benchmark, counted by callgrind (stable where wall time is not).
# Usage: benchmarks/ir_counts.sh BUILD_DIR [CASE...]
set -euo pipefail
build=${1:?usage: ir_counts.sh BUILD_DIR [CASE...]}
shift
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  cases=(create_insert create_insert_by_name materialize_existing materialize_fresh erase print
         operation_name string_attr integer_attr_existing float_attr_existing
         dictionary1_existing dictionary2_existing file_loc_existing)
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for c in "${cases[@]}"; do
  iterations=20000
  per=1
  # A print step prints 2,000 operations.
  if [ "$c" = print ]; then iterations=20; per=2000; fi
  valgrind --tool=callgrind --callgrind-out-file="$out/$c.out" \
    --toggle-collect='irbench::step::*' "$build/ir_benchmark" --ir_iterations=$iterations \
    --benchmark_filter="^$c(/|\$)" > /dev/null 2>&1
  total=$(grep -E '^(summary|totals):' "$out/$c.out" | head -1 | awk '{print $2}')
  awk -v c="$c" -v t="$total" -v n="$iterations" -v p="$per" \
    'BEGIN { printf "%-24s %8.1f instructions per %s\n", c, t / (n * p), (p > 1 ? "operation" : "step") }'
done
