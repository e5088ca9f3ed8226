# Shared by scripts/run, scripts/test and .ci/run: the packages a fresh Debian 12 machine lacks,
# and configuring and building a tree quietly. Source it; it sets ROOT to the repository.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-$(nproc)}

say() { printf "== %s\n" "$*" >&2; }

# Each package with a file or command that shows it is there.
declare -A VESK_PACKAGE_PROBE=(
  [spirv-tools]=/usr/bin/spirv-as
  [cmake]=/usr/bin/cmake
  [ninja-build]=/usr/bin/ninja
  [g++]=/usr/bin/g++
  [libgtest-dev]=/usr/include/gtest/gtest.h
  [libgmock-dev]=/usr/include/gmock/gmock.h
  [libbenchmark-dev]=/usr/include/benchmark/benchmark.h
  [libspirv-cross-c-shared-dev]=/usr/include/spirv_cross/spirv_cross_c.h
  [python3]=/usr/bin/python3
  [pkg-config]=/usr/bin/pkg-config
)

# ensure_packages PACKAGE...: installs the missing ones as root, or says what to install and fails.
# Without arguments: every package the build and the tests need.
ensure_packages() {
  (($#)) || set -- "${!VESK_PACKAGE_PROBE[@]}"
  local missing=() package probe
  for package in "$@"; do
    probe=${VESK_PACKAGE_PROBE[$package]:-}
    if [[ -n $probe && -e $probe ]]; then continue; fi
    if [[ -z $probe ]] && dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'install ok installed'; then
      continue
    fi
    missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) != 0 ]] || ! command -v apt-get >/dev/null; then
    echo "missing packages: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  say "installing ${missing[*]}"
  local log
  log=$(mktemp)
  if ! { DEBIAN_FRONTEND=noninteractive apt-get update -q &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"; } \
    >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    rm -f "$log"
    echo "could not install: ${missing[*]}" >&2
    return 1
  fi
  rm -f "$log"
}

# build_tree DIR TARGET-OR-EMPTY CMAKE-ARGS...: configures DIR once (again when the arguments
# change), then builds it (all when TARGET is empty). The tool's output goes to DIR/build.log and
# is shown when a step fails; warnings are shown in any case.
build_tree() {
  local dir=$ROOT/$1 target=$2
  shift 2
  local args="$*"
  mkdir -p "$dir"
  if [[ ! -f $dir/build.ninja || $(cat "$dir/.vesk-configured" 2>/dev/null) != "$args" ]]; then
    say "configuring ${dir#"$ROOT"/} ($args)"
    if ! cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1; then
      cat "$dir/configure.log" >&2
      return 1
    fi
    printf '%s' "$args" >"$dir/.vesk-configured"
  fi
  say "building ${dir#"$ROOT"/}${target:+ ($target)}"
  local targets=()
  [[ -n $target ]] && targets=(--target $target)
  if ! cmake --build "$dir" -j "$JOBS" "${targets[@]}" >"$dir/build.log" 2>&1; then
    # From the first failed step on when there is one (the compiler's own words), else all.
    if grep -q '^FAILED: ' "$dir/build.log"; then
      sed -n '/^FAILED: /,$p' "$dir/build.log"
    else
      cat "$dir/build.log"
    fi | grep -v '^\[[0-9]*/[0-9]*\] ' | head -n 200 >&2
    echo "build of ${dir#"$ROOT"/} failed; the whole log is $dir/build.log" >&2
    return 1
  fi
  grep -A3 -E 'warning:' "$dir/build.log" | head -n 60 >&2 || true
}
