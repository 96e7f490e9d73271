#!/usr/bin/env bash
# Prints one SHA-256 line per output of a fixed set of runs, so that a change
# meant to keep every byte (a restructuring, a faster path) can be checked by
# diffing two listings:
#   scripts/output-digest.sh [BUILD_DIR] > before.txt   ... change, rebuild ...
#   scripts/output-digest.sh [BUILD_DIR] > after.txt && diff before.txt after.txt
# The runs: the silent show and the show with music, each with its trace and
# every third frame as PNG; the sound of the show with music; a run from 18,0
# with a capture; the exported assets; morvik-s3m's render and --info of every
# module in the shared corpus. MORVIK_DIGEST_FRAMES=N sets the frame step.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
corpus=${MORVIK_S3M_CORPUS:-$here/../shared/corpus/s3m}
step=${MORVIK_DIGEST_FRAMES:-3}
morvik=$build/app/morvik
s3m=$build/app/morvik-s3m
[ -x "$morvik" ] && [ -x "$s3m" ] || { echo "output-digest: build $build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
card=240,1,1,11,7

digest() {  # folder: one line per file, named relative to the work folder
    (cd "$work" && find "$1" -type f | LC_ALL=C sort | xargs -r sha256sum)
}

(cd "$work" && mkdir silent music from &&
 env -u ULTRASND "$morvik" --headless --png silent/png --every "$step" --trace silent/trace.jsonl >/dev/null 2>&1 &&
 ULTRASND=$card "$morvik" --headless --png music/png --every "$step" --trace music/trace.jsonl \
     --wav music/show.wav >/dev/null 2>&1 &&
 (cd from && ULTRASND=$card "$morvik" --headless --from 18,0 --max-frames 9000 --press s@8000 \
     --trace trace.jsonl --wav from.wav >/dev/null 2>&1) &&
 "$morvik" --export-assets assets >/dev/null 2>&1)
digest silent
digest music
digest from
digest assets
mkdir "$work/s3m"
for f in "$corpus"/*.s3m; do
    name=$(basename "$f" .s3m)
    "$s3m" "$f" -o "$work/s3m/$name.wav" >/dev/null 2>&1 || echo "s3m/$name.wav: status $?"
    "$s3m" --info "$f" > "$work/s3m/$name.info" 2>&1 || true
done
digest s3m
