#!/usr/bin/env bash
# Times morvik-s3m -o, xmp -o and openmpt123 -o side by side over a folder of
# S3M modules (default: the shared corpus): every file rendered to a 44.1 kHz
# 16-bit stereo WAV by each player in turn, ROUNDS times (default 3), keeping
# each player's fastest time per file. It prints, per player, the seconds of
# music rendered per wall-clock second, over the files whose three renders
# agree in length within 2 % or 1 s (so every player does about the same
# work), and
# morvik-s3m's ratio to each peer. MODE (default: each player's own default)
# asks all three for the matching interpolation: none (xmp nearest, openmpt123
# 1 tap), linear (2 taps), cubic (xmp spline, openmpt123 4 taps) or sinc
# (xmp spline, openmpt123 8 taps).
#   scripts/player-speed.sh [MORVIK_S3M] [MODULE_DIR] [ROUNDS] [MODE]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
morvik=${1:-$here/build/app/morvik-s3m}
dir=${2:-$here/../shared/corpus/s3m}
rounds=${3:-3}
mode=${4:-}
morvikMode=() xmpMode=() openmptMode=()
case $mode in
"") ;;
none) morvikMode=(--interpolation none) xmpMode=(-i nearest) openmptMode=(--filter 1) ;;
linear) morvikMode=(--interpolation linear) xmpMode=(-i linear) openmptMode=(--filter 2) ;;
cubic) morvikMode=(--interpolation cubic) xmpMode=(-i spline) openmptMode=(--filter 4) ;;
sinc) morvikMode=(--interpolation sinc) xmpMode=(-i spline) openmptMode=(--filter 8) ;;
*) echo "player-speed: MODE is none, linear, cubic or sinc (not $mode)" >&2; exit 2 ;;
esac
for tool in xmp openmpt123 bc; do
    command -v "$tool" >/dev/null || { echo "player-speed: $tool is not installed (apt-get install $tool)" >&2; exit 1; }
done
[ -x "$morvik" ] || { echo "player-speed: no morvik-s3m at $morvik (build first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t files < <(find "$dir" -maxdepth 1 -name '*.s3m' | sort)
[ ${#files[@]} -gt 0 ] || { echo "player-speed: no .s3m files in $dir" >&2; exit 1; }

render() {  # player, module, output
    case $1 in
    morvik) "$morvik" "${morvikMode[@]}" "$2" -o "$3" ;;
    xmp) xmp -q --nocmd -f 44100 "${xmpMode[@]}" -o "$3" "$2" ;;
    openmpt123) openmpt123 -q --batch --no-float --samplerate 44100 "${openmptMode[@]}" --force -o "$3" "$2" ;;
    esac
}

# One line per file and player: name player best_wall_seconds music_seconds
for f in "${files[@]}"; do
    for p in morvik xmp openmpt123; do
        out=$work/$p.wav best=""
        for ((r = 0; r < rounds; r++)); do
            rm -f "$out"
            t0=$(date +%s%N)
            render "$p" "$f" "$out" >/dev/null 2>&1 || true
            t1=$(date +%s%N)
            t=$(( t1 - t0 ))
            [ -z "$best" ] || [ "$t" -lt "$best" ] && best=$t
        done
        bytes=$( [ -f "$out" ] && stat -c %s "$out" || echo 44)
        echo "$(basename "$f") $p $best $bytes"
    done
done | awk '
    { wall[$1, $2] = $3 / 1e9; music[$1, $2] = ($4 - 44) / 176400; names[$1] = 1 }
    function near(a, b) { d = a - b; if (d < 0) d = -d; return d <= 1.0 || d <= 0.02 * b }
    END {
        n = 0
        for (f in names) {
            m = music[f, "morvik"]; x = music[f, "xmp"]; o = music[f, "openmpt123"]
            if (m <= 0 || x <= 0 || o <= 0) continue
            if (!near(m, x) || !near(m, o)) continue
            n++
            split("morvik xmp openmpt123", list, " ")
            for (i = 1; i <= 3; i++) { W[list[i]] += wall[f, list[i]]; M[list[i]] += music[f, list[i]] }
        }
        printf "%-11s %10s %10s %12s\n", "player", "music_s", "wall_s", "x_real_time"
        split("morvik xmp openmpt123", list, " ")
        for (i = 1; i <= 3; i++) { p = list[i]; S[p] = M[p] / W[p]; printf "%-11s %10.1f %10.3f %12.0f\n", p, M[p], W[p], S[p] }
        printf "morvik-s3m / xmp: %.2f   morvik-s3m / openmpt123: %.2f   (%d of %d files agree in length)\n", \
            S["morvik"] / S["xmp"], S["morvik"] / S["openmpt123"], n, length(names)
    }'
