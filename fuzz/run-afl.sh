#!/usr/bin/env bash
# fuzz/run-afl.sh: builds the harness with AFL++ and the address sanitizer (build-fuzz/), seeds it
# from the test inputs, fuzzes for FUZZ_SECONDS (default 90) and fails when a crash or a hang is
# saved, printing the saved inputs. FUZZ_HARNESS names a harness built already (skips the build).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

readonly kFuzzSeconds=${FUZZ_SECONDS:-90}
# An input that runs this long hangs: the largest test module decodes in a few milliseconds.
readonly kHangMilliseconds=${FUZZ_TIMEOUT_MS:-2000}
# Larger seeds slow every mutation round; the big cases belong to the tests, not the fuzzer.
readonly kMaxSeedBytes=65536
# One fuzzer per two cores, at most four: more shares one queue for little gain in 90 seconds.
readonly kFuzzers=$(((JOBS / 2) < 1 ? 1 : ((JOBS / 2) > 4 ? 4 : JOBS / 2)))

VESK_PACKAGE_PROBE[afl++]=/usr/bin/afl-clang-fast++
VESK_PACKAGE_PROBE[clang]=/usr/bin/clang++
work=$ROOT/build-fuzz

# Undefined behaviour is checked with clang's runtime, so that a saved input replayed through the
# harness names its fault; not the function-type and dynamic-type checks, which compare type
# identities that hidden visibility gives each shared library a copy of (every call through a
# function pointer across libraries would fail them; g++'s sanitizer tree checks dynamic types).
build_harness() {
  ensure_packages afl++ clang cmake ninja-build spirv-tools
  AFL_USE_ASAN=1 AFL_QUIET=1 build_tree build-fuzz fuzz_deserialize \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=afl-clang-fast++ \
    "-DCMAKE_CXX_FLAGS=-fsanitize=undefined -fno-sanitize=function,vptr -fno-sanitize-recover=all" \
    -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCHMARKS=OFF
  FUZZ_HARNESS=$work/fuzz_deserialize
}

# The seeds: every assembled test module, the sample, and the hand-made word files, each also in
# the harness's plain-and-print mode (generator word bits 0 and 1), distinct by content.
collect_seeds() {
  local seeds=$1 file sum
  rm -rf "$seeds"
  mkdir -p "$seeds"
  declare -A seen=()
  while IFS= read -r -d '' file; do
    (($(stat -c %s "$file") <= kMaxSeedBytes)) || continue
    sum=$(sha1sum <"$file" | cut -c1-16)
    [[ -z ${seen[$sum]:-} ]] || continue
    seen[$sum]=1
    cp "$file" "$seeds/$sum.spv"
    if (($(stat -c %s "$file") >= 12)); then
      cp "$file" "$seeds/$sum-plain-print.spv"
      printf '\x03' | dd of="$seeds/$sum-plain-print.spv" bs=1 seek=8 conv=notrunc status=none
    fi
  done < <(find "$ROOT/build-check" "$ROOT/build" "$ROOT/fuzz/seeds" -name '*.spv' -type f \
    -not -path "$work/*" -print0 2>/dev/null)
  say "fuzzing from $(find "$seeds" -type f | wc -l) seeds"
}

fuzz() {
  local seeds=$work/seeds out=$work/out
  collect_seeds "$seeds"
  rm -rf "$out" "$work"/afl-*.log
  export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1 AFL_NO_AFFINITY=1
  # A sanitizer's report must end in an abort for the fuzzer to save the input.
  export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0
  export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:symbolize=0
  say "fuzzing for $kFuzzSeconds s with $kFuzzers fuzzer(s)"
  local pids=() i role
  for ((i = 0; i < kFuzzers; i++)); do
    role=(-M main)
    ((i == 0)) || role=(-S "secondary$i")
    afl-fuzz "${role[@]}" -i "$seeds" -o "$out" -m none -t "$kHangMilliseconds" \
      -V "$kFuzzSeconds" -- "$FUZZ_HARNESS" </dev/null >"$work/afl-$i.log" 2>&1 &
    pids+=($!)
  done
  local failed=0
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      echo "afl-fuzz $i stopped with an error:" >&2
      tail -n 25 "$work/afl-$i.log" >&2
      failed=1
    fi
  done
  report "$out" || failed=1
  return "$failed"
}

# Prints the fuzzers' totals and every saved crash or hang; fails when there is one.
report() {
  local out=$1 stats execs=0 paths=0
  for stats in "$out"/*/fuzzer_stats; do
    [[ -f $stats ]] || continue
    execs=$((execs + $(awk -F' *: *' '$1 == "execs_done" {print $2}' "$stats")))
    paths=$((paths + $(awk -F' *: *' '$1 == "corpus_count" {print $2}' "$stats")))
  done
  local saved=()
  mapfile -t saved < <(find "$out" -path '*/crashes/id:*' -o -path '*/hangs/id:*' | sort)
  # A seed that crashes or hangs at once is skipped by the fuzzer with only a warning.
  mapfile -t -O "${#saved[@]}" saved < <(grep -a -h -o "orig:[^']*' results in a [a-z]*" \
    "$work"/afl-*.log | sed -E "s|^orig:([^']*)' results in a |$work/seeds/\1 (seed: |; s|$|)|" |
    sort -u)
  echo "fuzz: $execs executions, $paths inputs in the queues"
  if ((${#saved[@]})); then
    echo "fuzz: the fuzzer saved inputs that crash or hang the decoder:"
    printf '  %s\n' "${saved[@]}"
    echo "replay one with: build-fuzz/fuzz_deserialize < FILE (the sanitizer names the fault),"
    echo "or build-asan/fuzz_deserialize FILE, or under gdb from build-check/;"
    echo "then add it to tests/deserialization/crashes/, which the tests replay."
    return 1
  fi
  echo "fuzz: no crash, no hang"
}

[[ -n ${FUZZ_HARNESS:-} ]] || build_harness
fuzz
