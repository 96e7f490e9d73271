#!/usr/bin/env bash
# Builds the show and the module player (Release) and runs the show in a
# window. Arguments go to morvik, e.g. scripts/show.sh --fullscreen. Set
# ULTRASND to hear it (default: on). build/app/morvik-s3m SONG.s3m plays a module.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --show  # not the test, fuzz and browser tools
# The tests stay configured (when GoogleTest is installed), so build/ is the same
# folder scripts/test.sh and a build by hand use; only the programs are built here.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target morvik morvik-s3m
export ULTRASND="${ULTRASND-240,1,1,11,7}"
exec build/app/morvik "$@"
