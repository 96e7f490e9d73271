#!/usr/bin/env bash
# install_test.sh BUILD_DIR CMAKE: installs the build into a temporary prefix and
# uses what was installed the way a user would, from a folder of its own.
set -euo pipefail
build=$1 cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "install test: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

for f in bin/morvik bin/morvik-s3m share/man/man1/morvik.1.gz share/man/man1/morvik-s3m.1.gz \
         share/bash-completion/completions/morvik share/bash-completion/completions/morvik-s3m \
         share/zsh/site-functions/_morvik share/applications/morvik.desktop \
         share/icons/hicolor/128x128/apps/morvik.png share/doc/morvik/README.md; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done

# The installed programs, from a folder that is neither the source nor the build.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
env -u ULTRASND "$prefix/bin/morvik" --headless --max-frames 70 --trace trace.jsonl >stdout.txt 2>stderr.txt ||
  fail "the installed morvik failed: $(cat stderr.txt)"
grep -q '{"frame":70,"end":"escape"}' trace.jsonl || fail "the installed morvik did not run to frame 70"
"$prefix/bin/morvik" --export-assets assets >/dev/null || fail "the installed morvik cannot export its assets"
"$prefix/bin/morvik-s3m" assets/show.s3m --info --json >info.json 2>stderr.txt ||
  fail "the installed morvik-s3m --info failed: $(cat stderr.txt)"
grep -q '"orders":' info.json || fail "morvik-s3m --info printed no summary: $(cat info.json)"

# The completions load in a plain bash.
completion=$prefix/share/bash-completion/completions
bash -n "$completion/morvik" || fail "the bash completion does not parse"
for command in morvik morvik-s3m; do
  bash -c "source '$completion/$command' && complete -p $command" >/dev/null ||
    fail "sourcing the completion registers nothing for $command"
done
if command -v zsh >/dev/null; then
  zsh -n "$prefix/share/zsh/site-functions/_morvik" || fail "the zsh completion does not parse"
fi

# The installed man pages render without a warning.
for page in morvik morvik-s3m; do
  warnings=$(man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null) ||
    fail "man -l $page.1.gz failed: $warnings"
  [ -z "$warnings" ] || fail "man -l $page.1.gz warns: $warnings"
done

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/morvik.desktop" || fail "the desktop entry is not valid"
fi
echo "installed and ran from $work/elsewhere"
