#!/usr/bin/env bash
# Renders frames of the silent show headless and writes them as one labelled
# strip (frame number and scene under each), four to a row, each at the 4:3
# shape of the screen it was made for.
#
#   scripts/scene-strip.sh [OUT.png]     default docs/scenes.png
#
# MORVIK=path/to/morvik uses that build; otherwise build/app/morvik, built first
# if it is missing. Needs ImageMagick's montage (Debian: imagemagick).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/scenes.png}

# The strip's frames, one per line: frame number, then the scene's name.
frames='
70    opening
1401  opening
1771  chapter
2155  subtitle
2450  blob
3000  blob
3200  blob
4607  origin
5000  surface
5500  surface
6000  surface
7097  slide 0
7289  slide 1
7480  slide 2
7600  curl
8400  curl
9050  curl
9853  part
10060 closing, emerging
10500 closing, dissolving
'

morvik=${MORVIK:-$root/build/app/morvik}
if [ ! -x "$morvik" ]; then
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build" -j6 --target morvik >/dev/null
fi
command -v montage >/dev/null || { echo "scene-strip: montage not found (apt-get install imagemagick)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
at= last=0 count=0
while read -r frame scene; do
    [ -n "$frame" ] || continue
    at=${at:+$at,}$frame
    count=$((count + 1))
    [ "$frame" -gt "$last" ] && last=$frame
done <<<"$frames"
env -u ULTRASND "$morvik" --headless --png "$work" --at "$at" --max-frames $((last + 1)) >/dev/null

args=()
while read -r frame scene; do
    [ -n "$frame" ] || continue
    args+=(-label "$frame  $scene" "$work/$(printf 'frame-%05d.png' "$frame")")
done <<<"$frames"
montage -font DejaVu-Sans -filter point -geometry '320x240!+4+4' -tile $((count < 4 ? count : 4))x -background '#181818' -fill '#d8d8d8' \
    -pointsize 13 "${args[@]}" "$out.tmp.png"
mv "$out.tmp.png" "$out"
echo "scene-strip: wrote $out"
