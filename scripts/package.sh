#!/usr/bin/env bash
# Builds the Debian package from the Release build in build/ (the folder
# scripts/show.sh and scripts/test.sh use) with CPack, and checks it: the file
# listing and lintian's report.
#   scripts/package.sh             build/morvik_VERSION_ARCH.deb, listed and checked
#   scripts/package.sh --install   also installs it with apt-get, runs the installed
#                                  programs and validates the desktop entry, then
#                                  removes it again (through sudo when not root)
set -euo pipefail
install=0
case "$#:${1-}" in
  0:) ;;
  1:--install) install=1 ;;
  *) echo "usage: scripts/package.sh [--install]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
repo=$PWD
scripts/install-deps.sh --package
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
rm -f build/morvik_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls "$repo"/build/morvik_*.deb)
echo "== $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends Installed-Size
echo "== dpkg -c"
dpkg -c "$deb"
echo "== lintian"
# lintian's exit status is 1 for errors and for some warnings alike: its report is the result.
lintian --display-info --tag-display-limit 0 "$deb" || true
[ "$install" -eq 1 ] || exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
echo "== apt-get install $deb"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb"
status=0
{
  dir=$(mktemp -d)
  cd "$dir"
  env -u ULTRASND morvik --headless --max-frames 70 >/dev/null
  morvik --export-assets assets >/dev/null
  morvik-s3m assets/show.s3m --info
  desktop-file-validate /usr/share/applications/morvik.desktop
  man --warnings -l /usr/share/man/man1/morvik.1.gz >/dev/null
  echo "the installed morvik and morvik-s3m ran from $dir; the desktop entry is valid"
  cd "$repo"
  rm -rf "$dir"
} || status=$?
echo "== apt-get remove morvik"
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq morvik
left=$(dpkg -L morvik 2>/dev/null || true)
[ -z "$left" ] || { echo "package.sh: files left after removal:" >&2; echo "$left" >&2; status=1; }
exit "$status"
