#!/usr/bin/env bash
# Builds the show for web browsers into build-web/ (morvik.html, morvik.js,
# morvik.wasm) with Debian's emscripten, offline, and serves it on 127.0.0.1
# for a local look: open the address it prints. Installs emscripten if missing.
#   scripts/web.sh                 build and serve with node (port 8016, or $MORVIK_WEB_PORT)
#   scripts/web.sh --build-only    build only
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
for arg in "$@"; do
  case "$arg" in
    --build-only) build_only=1 ;;
    *) echo "usage: scripts/web.sh [--build-only]" >&2; exit 2 ;;
  esac
done

if ! command -v em++ >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: emscripten"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends emscripten
fi
export NODE_PATH=/usr/share/nodejs  # emscripten's own tools need Debian's node modules
jobs="${MORVIK_JOBS:-$(nproc)}"

# The build-time programs, native, so the page embeds the very bytes a native build does.
cmake -S . -B build-web/host -DCMAKE_BUILD_TYPE=Release -DMORVIK_DESKTOP=OFF -DMORVIK_TESTS=OFF >/dev/null
cmake --build build-web/host -j"$jobs" --target morvik_bin2cpp morvik_artgen morvik_compose
emcmake cmake -S . -B build-web/wasm -DCMAKE_BUILD_TYPE=Release -DMORVIK_HOST_TOOLS="$PWD/build-web/host" >/dev/null
cmake --build build-web/wasm -j"$jobs" --target morvik_web
cp build-web/wasm/morvik.html build-web/wasm/morvik.js build-web/wasm/morvik.wasm build-web/
size=$(cat build-web/morvik.html build-web/morvik.js build-web/morvik.wasm | wc -c)
echo "build-web/: morvik.html, morvik.js, morvik.wasm ($((size / 1024)) KiB together)"

[ "$build_only" -eq 1 ] && exit 0
port="${MORVIK_WEB_PORT:-8016}"
exec node scripts/serve-web.mjs build-web "$port"
