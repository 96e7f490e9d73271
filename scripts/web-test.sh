#!/usr/bin/env bash
# The browser build's checks: builds the page (scripts/web.sh --build-only) and
# the native program, then plays the page in headless Chromium
# (tests/web/web_test.mjs): still frames against the native ones, pixel for
# pixel, and a few seconds in real time with sound. If Chromium cannot start on
# this machine at all, that is said loudly and the step is skipped; any other
# trouble fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="${MORVIK_JOBS:-$(nproc)}"
MORVIK_JOBS=$jobs scripts/web.sh --build-only
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs" --target morvik
status=0
node tests/web/web_test.mjs build-web build/app/morvik chromium || status=$?
if [ "$status" -eq 77 ]; then
  echo "web-test: SKIPPED, headless Chromium cannot start on this machine (see above)" >&2
  exit 0
fi
exit "$status"
