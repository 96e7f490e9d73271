#!/usr/bin/env python3
"""Holds morvik-s3m's renders of a folder of S3M modules against openmpt123's
and xmp's: per file, the correlation of the loudness envelopes and the lengths.

    tools/music/compare_players.py [--morvik-s3m build/app/morvik-s3m]
                                   [--dir ../shared/corpus/s3m] [-- MORVIK OPTIONS...]

Every file is rendered at 44100 Hz, 16-bit stereo, by each player at its
default settings (morvik-s3m with any options given after --). The envelope is
the RMS of both channels in 50 ms windows; the correlation is Pearson's, the
best over lags of up to 0.5 s either way (players place the song's first tick
differently), as tests/gus/corpus_test.cpp measures it. Lengths are the WAVs'
own. The summary gives the median and the lowest correlation against each peer,
and how many lengths agree with the peer's within 0.1 % or 10 ms.
Needs python3-numpy, openmpt123 and xmp.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import wave

try:
    import numpy as np
except ImportError:
    sys.exit("compare_players.py: needs NumPy (Debian: apt-get install python3-numpy)")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def render(command, out):
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    if not os.path.exists(out):
        return None
    with wave.open(out) as f:
        pcm = np.frombuffer(f.readframes(f.getnframes()), "<i2").astype(float)
    return pcm.reshape(-1, 2)


def envelope(pcm):
    window = 44100 // 20
    n = len(pcm) // window
    if n == 0:
        return np.zeros(0)
    x = pcm[: n * window].reshape(n, window * 2)
    return np.sqrt(np.mean(x * x, axis=1))


def best_correlation(a, b, lags=10):
    best = float("nan")
    for lag in range(-lags, lags + 1):
        x, y = (a[lag:], b) if lag >= 0 else (a, b[-lag:])
        n = min(len(x), len(y))
        if n < 4:
            continue
        x, y = x[:n], y[:n]
        if np.std(x) == 0 or np.std(y) == 0:
            continue
        c = float(np.corrcoef(x, y)[0, 1])
        if not best >= c:
            best = c
    return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--morvik-s3m", default=os.path.join(ROOT, "build/app/morvik-s3m"))
    ap.add_argument("--dir", default=os.path.join(ROOT, "../shared/corpus/s3m"))
    ap.add_argument("options", nargs="*", help="options for morvik-s3m (after --)")
    args = ap.parse_args()
    files = sorted(f for f in os.listdir(args.dir) if f.endswith(".s3m"))
    work = tempfile.mkdtemp()
    rows = []
    print("%-40s %8s %8s %9s %9s %9s" % ("file", "r_mpt", "r_xmp", "len_s", "mpt_s", "xmp_s"))
    for name in files:
        path = os.path.join(args.dir, name)
        outs = {p: os.path.join(work, p + ".wav") for p in ("morvik", "openmpt123", "xmp")}
        for o in outs.values():
            if os.path.exists(o):
                os.remove(o)
        ours = render([args.morvik_s3m, path, "-o", outs["morvik"], *args.options], outs["morvik"])
        mpt = render(["openmpt123", "-q", "--batch", "--no-float", "--samplerate", "44100", "--force",
                      "-o", outs["openmpt123"], path], outs["openmpt123"])
        xmp = render(["xmp", "-q", "--nocmd", "-f", "44100", "-o", outs["xmp"], path], outs["xmp"])
        if ours is None or mpt is None or xmp is None:
            print("%-40s not rendered by every player" % name)
            continue
        e = envelope(ours)
        r_mpt, r_xmp = best_correlation(e, envelope(mpt)), best_correlation(e, envelope(xmp))
        lens = [len(p) / 44100 for p in (ours, mpt, xmp)]
        rows.append((name, r_mpt, r_xmp, *lens))
        print("%-40s %8.3f %8.3f %9.3f %9.3f %9.3f" % (name, r_mpt, r_xmp, *lens))

    def agree(a, b):
        return abs(a - b) <= max(0.010, 0.001 * b)

    for i, peer in ((1, "openmpt123"), (2, "xmp")):
        r = np.array([row[i] for row in rows if not np.isnan(row[i])])
        same = sum(agree(row[3], row[3 + i]) for row in rows)
        print("against %-10s: correlation median %.3f, lowest %.3f, mean %.3f; lengths within 0.1 %% or 10 ms: %d of %d"
              % (peer, np.median(r), r.min(), r.mean(), same, len(rows)))


if __name__ == "__main__":
    main()
