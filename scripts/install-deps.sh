#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; skips
# those already installed. Runs apt-get through sudo when not root.
#   scripts/install-deps.sh          everything: the tests, the fuzzers, the page
#   scripts/install-deps.sh --show   only what building and playing the show need
#   scripts/install-deps.sh --package   that and what building and checking the package need
set -euo pipefail
show=(cmake g++ libsdl2-dev zlib1g-dev ffmpeg)
package=("${show[@]}" dpkg-dev file lintian desktop-file-utils man-db groff-base)
packages=("${package[@]}" clang-14 libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xauth openmpt123 sox imagemagick fonts-dejavu-core emscripten nodejs chromium
          python3-numpy zsh)
case "${1-}" in
  "") ;;
  --show) packages=("${show[@]}") ;;
  --package) packages=("${package[@]}") ;;
  *) echo "usage: scripts/install-deps.sh [--show | --package]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
