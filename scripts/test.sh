#!/usr/bin/env bash
# Builds and runs every test. With --sanitize, in a separate build folder with
# the address and undefined-behaviour sanitizers.
set -euo pipefail
case "$#:${1-}" in
  0: | 1:--sanitize) ;;
  *) echo "usage: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=build
# MORVIK_TESTS is named every time: a folder configured with it OFF would
# leave nothing to run (and ctest fails when it finds no tests).
flags=(-DCMAKE_BUILD_TYPE=Release -DMORVIK_TESTS=ON)
if [ "${1-}" = "--sanitize" ]; then
  dir=build-sanitize
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVIK_SANITIZE=ON -DMORVIK_TESTS=ON)
  # The sanitizers' options reach every test, and the programs the tests run,
  # from here. The address sanitizer does not follow __tls_get_addr: with the
  # window system's libraries loaded, its record of their dynamic TLS can go
  # stale, and the leak checker's thread then crashes reading it at exit.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
fi
jobs=$(nproc)
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j"$jobs"
ctest --test-dir "$dir" --no-tests=error --output-on-failure -j"$jobs" --timeout 600
