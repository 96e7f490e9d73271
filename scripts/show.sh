#!/usr/bin/env bash
# Builds the show (Release) and runs it in a window. Arguments go to morvik,
# e.g. scripts/show.sh --fullscreen. Set ULTRASND to hear it (default: on).
# It builds in the repository's build/ folder but runs morvik from the folder it
# was started in, so capture.tga and relative --png, --wav, --video and --trace
# names land where the user is.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
"$repo/scripts/install-deps.sh" --show  # not the test, fuzz and browser tools
# The tests stay configured (when GoogleTest is installed), so build/ is the same
# folder scripts/test.sh and a build by hand use; only the two programs are built here.
cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$repo/build" -j"$(nproc)" --target morvik morvik-s3m
export ULTRASND="${ULTRASND-240,1,1,11,7}"
exec "$repo/build/app/morvik" "$@"
