#!/usr/bin/env bash
# check-install.sh: installs the build tree into a fresh prefix and uses it as another project
# would. Every installed header compiles on its own; the README's example (print-module.cpp)
# builds through the CMake package and through pkg-config; both, and the installed spirv-to-ir,
# run with no LD_LIBRARY_PATH, load the installed libraries and print the same module.
# Environment (set by the test install.consumer): VESK_BUILD (the build tree), VESK_WORK (a
# scratch folder, emptied first), VESK_SAMPLE (a module), VESK_LIBDIR (the tree's lib folder,
# relative), VESK_SANITIZE (the tree's sanitizers or empty), CXX, CMAKE, CMAKE_GENERATOR.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
unset LD_LIBRARY_PATH
prefix=$VESK_WORK/prefix
rm -rf "$VESK_WORK"
mkdir -p "$VESK_WORK"

# quietly LOG COMMAND...: runs COMMAND, showing its output only when it fails.
quietly() {
  local log=$VESK_WORK/$1
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "failed: $*" >&2; return 1; }
}

# A program linked with sanitized libraries must load the sanitizers' runtime before them.
flags=()
[[ -z $VESK_SANITIZE ]] || flags=("-fsanitize=$VESK_SANITIZE")

# expect_installed_libraries PROGRAM: this project's libraries load from the prefix, not the tree.
expect_installed_libraries() {
  local stray
  stray=$(ldd "$1" | grep -E 'lib(Vesk|Zarn)' | grep -v -F "=> $prefix/") || true
  [[ -z $stray ]] && return 0
  printf '%s loads libraries from outside %s:\n%s\n' "$1" "$prefix" "$stray" >&2
  return 1
}

quietly install.log "$CMAKE" --install "$VESK_BUILD" --prefix "$prefix"

# Each header is included by an empty file rather than compiled as the main file, which would
# only add a warning for each #pragma once.
find "$prefix/include" -name '*.h' -print0 |
  xargs -0 -P "$(nproc)" -I{} "$CXX" -std=c++20 -fsyntax-only -I "$prefix/include" -include {} \
    -x c++ /dev/null

expected=$VESK_WORK/expected.ir
expect_installed_libraries "$prefix/bin/spirv-to-ir"
"$prefix/bin/spirv-to-ir" "$VESK_SAMPLE" >"$expected"
grep -q '^spirv.module ' "$expected"

quietly consumer-configure.log "$CMAKE" -S "$here" -B "$VESK_WORK/consumer" -G "$CMAKE_GENERATOR" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$CXX" "-DCMAKE_CXX_FLAGS=${flags[*]}"
quietly consumer-build.log "$CMAKE" --build "$VESK_WORK/consumer"
expect_installed_libraries "$VESK_WORK/consumer/print-module"
"$VESK_WORK/consumer/print-module" "$VESK_SAMPLE" | diff -u "$expected" -

export PKG_CONFIG_LIBDIR=$prefix/$VESK_LIBDIR/pkgconfig
libdir=$(pkg-config --variable=libdir vesk-spirv-deserialization)
# shellcheck disable=SC2046 # pkg-config's flags are words to split
"$CXX" -std=c++20 "${flags[@]}" "$here/print-module.cpp" \
  $(pkg-config --cflags --libs vesk-spirv-deserialization) -Wl,-rpath,"$libdir" \
  -o "$VESK_WORK/print-module-pc"
expect_installed_libraries "$VESK_WORK/print-module-pc"
"$VESK_WORK/print-module-pc" "$VESK_SAMPLE" | diff -u "$expected" -
