#!/usr/bin/env bash
# check-spirv-to-ir.sh DRIVER SAMPLE.spv: the example program's flags, output and exit statuses.
set -u
driver=$1 sample=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# words W...: writes each 32-bit word in little-endian byte order.
words() {
  local w
  for w in "$@"; do
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((w & 255)) $((w >> 8 & 255)) \
      $((w >> 16 & 255)) $((w >> 24 & 255)))"
  done
}

# expect STATUS STDERR_REGEX STDOUT_REGEX ARGS...: runs the driver and checks all three. Standard
# input is $stdin (none by default); a run that takes over 20 s fails with status 124.
stdin=/dev/null
expect() {
  local status=$1 err_pattern=$2 out_pattern=$3
  shift 3
  timeout 20 "$driver" "$@" <"$stdin" >"$scratch/out" 2>"$scratch/err"
  local got=$?
  local err out
  err=$(cat "$scratch/err") out=$(head -c 2000 "$scratch/out")
  if [[ $got != "$status" ]] || ! [[ $err =~ $err_pattern ]] || ! [[ $out =~ $out_pattern ]]; then
    echo "FAIL: spirv-to-ir $*: status $got (want $status)"
    echo "  stderr: ${err:0:300}"
    echo "  stdout: ${out:0:300}"
    failures=$((failures + 1))
  fi
}

one_error() { printf '^%s: error: [^\n]+$' "$1"; }

words 0x07230203 0x00010000 0 1 0 >"$scratch/header.spv"
# OpSource GLSL 450 and OpSourceExtension "x": ignored by the decoder, so the module is empty.
words 0x07230203 0x00010300 0 1 0 0x00030003 2 450 0x00020004 0x78 >"$scratch/source.spv"
words 0x03022307 0x00000100 0 1 0 >"$scratch/swapped.spv"
: >"$scratch/empty.spv"
printf 'abcdef' >"$scratch/odd.spv"

expect 0 '^$' '^usage: spirv-to-ir ' --help
expect 0 '^$' '^spirv-to-ir [0-9]+\.[0-9]+\.[0-9]+$' --version

expect 2 '^usage: ' '^$'
expect 2 '^usage: ' '^$' "$scratch/header.spv" "$scratch/source.spv"
expect 2 '^usage: ' '^$' --verbose "$scratch/header.spv"
expect 2 '^usage: ' '^$' "$scratch/header.spv" -o
expect 2 '^usage: ' '^$' -o "$scratch/a.ir" -o "$scratch/b.ir" "$scratch/header.spv"
expect 2 "$(one_error "$scratch/missing.spv")" '^$' "$scratch/missing.spv"
expect 2 "$(one_error "$scratch")" '^$' "$scratch"
expect 2 "$(one_error "$scratch/odd.spv")" '^$' "$scratch/odd.spv"
expect 2 "$(one_error "$scratch/no-dir/out.ir")" '^$' -o "$scratch/no-dir/out.ir" \
  "$scratch/header.spv"

# Input past the decoder's bound of 2^32 - 1 words: an endless stream is refused once it passes
# it, a regular file (here one byte over, sparse) by its size. The exact bound is not tried: a
# module of 16 GiB takes too long to read.
expect 2 "$(one_error /dev/zero)" '^$' --quiet /dev/zero
if truncate -s $((4 * 4294967295 + 1)) "$scratch/huge.spv" 2>/dev/null; then
  expect 2 "$(one_error "$scratch/huge.spv")" '^$' --quiet "$scratch/huge.spv"
  rm -f "$scratch/huge.spv"
fi

expect 1 "$(one_error "$scratch/empty.spv")" '^$' "$scratch/empty.spv"
expect 1 "$(one_error "$scratch/swapped.spv")" '^$' "$scratch/swapped.spv"

# "-" reads standard input and -o writes to a file, which a refused module leaves alone.
stdin=$scratch/source.spv expect 0 '^$' '^spirv\.module ' -
stdin=$scratch/swapped.spv expect 1 "$(one_error '<stdin>')" '^$' -
expect 0 '^$' '^$' -o "$scratch/source.ir" "$scratch/source.spv"
[[ $(head -c 13 "$scratch/source.ir") == "spirv.module " ]] ||
  { echo "FAIL: -o wrote no module"; failures=$((failures + 1)); }
expect 1 "$(one_error "$scratch/swapped.spv")" '^$' -o "$scratch/refused.ir" "$scratch/swapped.spv"
[[ ! -e $scratch/refused.ir ]] ||
  { echo "FAIL: -o made a file for a refused module"; failures=$((failures + 1)); }

for file in header source; do
  expect 0 '^$' '^spirv\.module ' "$scratch/$file.spv"
  expect 0 '^$' '^spirv\.module ' --no-structurize "$scratch/$file.spv"
  expect 0 '^$' '^$' --quiet "$scratch/$file.spv"
  expect 0 '^$' '^$' --quiet --no-structurize "$scratch/$file.spv"
done

# A module that prints far more than it holds: every load of one variable names its 64 KiB symbol.
# Printing stops past 1024 bytes for each byte of input and 64 MiB, with one error and status 2.
python3 - "$scratch/loud.spv" <<'PY'
import struct, sys
words = []
def op(opcode, *operands):
    words.extend([(len(operands) + 1) << 16 | opcode, *operands])
name = b"n" * 65532 + b"\0" * 4
op(5, 3, *struct.unpack("<%dI" % (len(name) // 4), name))                     # OpName %3
op(21, 1, 32, 0); op(32, 2, 6, 1); op(59, 2, 3, 6)                            # i32, pointer, %3
op(19, 4); op(33, 5, 4); op(54, 4, 6, 0, 5); op(248, 7)                       # void, fn, OpLabel
for i in range(3000): op(61, 1, 100 + i, 3)                                   # OpLoad
op(253); op(56)                                                               # OpReturn, end
header = [0x07230203, 0x00010000, 0, 100 + 3000, 0]
open(sys.argv[1], "wb").write(struct.pack("<%dI" % (len(header) + len(words)), *header, *words))
PY
loud_bound=$(( (64 << 20) + 1024 * $(stat -c %s "$scratch/loud.spv") ))
expect 2 '^<stdout>: error: the module prints more than [0-9]+ bytes' '^spirv\.module ' \
  "$scratch/loud.spv"
(($(stat -c %s "$scratch/out") <= loud_bound)) ||
  { echo "FAIL: printing went past its bound"; failures=$((failures + 1)); }

# The sample needs decoders that may not exist yet: decoded or cleanly refused, never both.
"$driver" --quiet "$sample" >/dev/null 2>&1
case $? in
  0) expect 0 '^$' '^spirv\.module ' "$sample" ;;
  1) expect 1 "$(one_error "$sample")" '^$' "$sample" ;;
  *) expect 0 '^$' '.' "$sample" ;;
esac

if ((failures)); then
  echo "$failures check(s) of spirv-to-ir failed"
  exit 1
fi
echo "spirv-to-ir: all checks passed"
