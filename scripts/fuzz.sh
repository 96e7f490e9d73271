#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (default 30 s, or the first argument) from its seed corpus. New inputs go to
# a scratch folder, so the committed corpus stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1-30}"
scripts/install-deps.sh
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DMORVIK_FUZZ=ON -DMORVIK_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
status=0
for target in build-fuzz/fuzz/fuzz_*; do
  name="${target##*/fuzz_}"
  scratch="build-fuzz/corpus-$name"
  mkdir -p "$scratch"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "fuzzing $name for ${seconds}s"
  if "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="build-fuzz/$name-" \
       "$scratch" "${seeds[@]}" >"build-fuzz/$name.log" 2>&1; then
    grep -E 'stat::number_of_executed_units' "build-fuzz/$name.log" || true
  else
    echo "fuzz target $name found a failing input:" >&2
    grep -E -A12 'ERROR|SUMMARY' "build-fuzz/$name.log" | head -40 >&2
    status=1
  fi
done
exit $status
