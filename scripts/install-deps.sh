#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; skips
# those already installed. Runs apt-get through sudo when not root.
set -euo pipefail
packages=(cmake g++ clang-14 libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev zlib1g-dev xvfb xauth ffmpeg openmpt123 sox imagemagick fonts-dejavu-core
          emscripten nodejs chromium)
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
