#!/usr/bin/env bash
# Builds the show (Release) and runs it in a window. Arguments go to morvik,
# e.g. scripts/show.sh --fullscreen. Set ULTRASND to hear it (default: on).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --show  # not the test, fuzz and browser tools
# The tests stay configured (when GoogleTest is installed), so build/ is the same
# folder scripts/test.sh and a build by hand use; only the show is built here.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target morvik
export ULTRASND="${ULTRASND-240,1,1,11,7}"
exec build/app/morvik "$@"
