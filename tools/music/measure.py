#!/usr/bin/env python3
"""Measures the show's module as a listener would: how its accents stand out,
how its fades fall, how its groove's energy spreads over the spectrum, how
literally its bars repeat, and how its low end sits between left and right.

    tools/music/measure.py build/assets/show.s3m [--morvik-s3m build/app/morvik-s3m]
                           [--show build/app/morvik] [--channels] [--json OUT.json]

Renders the module with `openmpt123 --samplerate 44100` (16-bit) and with
`morvik-s3m -o`, then reports:

- onset strength of each of the script's accent rows, relative to the mean
  row of the song. The openmpt render is mixed to mono; a Hann-windowed STFT of
  1024 samples with a hop of 256 gives the spectral flux of each frame (the sum
  over bins of the positive increases of linear magnitude from the frame before;
  a frame is dated at its centre). A row's strength is the largest flux from
  6 ms before to 30 ms after the row's start, rows lasting 6 ticks of
  2.5 / 133 s rounded down to whole samples, as openmpt renders them;
- the level (RMS, dBFS) in 8-row steps through each of the script's fades, and
  the fall from the first step to the last;
- the share of the groove's energy (orders 6-8) below 100 Hz and above 2 kHz;
- the number of bars (16 rows, all 14 channels) that exactly repeat an earlier
  bar of the song, from the note data;
- the left/right balance of the 60-150 Hz band over the whole morvik-s3m render
  (that player applies the module's stored pans);
- with --channels, the RMS and peak level of each channel alone in the groove;
- with --show, the integrated loudness and true peak of the show's own render
  (ULTRASND=240,1,1,11,7 morvik --headless --wav), from ffmpeg's ebur128 filter.

Each figure is printed with its goal and PASS or MISS. Needs python3-numpy,
openmpt123 and, for --show, ffmpeg.
"""
import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

try:
    import numpy as np
except ImportError:
    sys.exit("measure.py: needs NumPy (Debian: apt-get install python3-numpy)")

RATE = 44100
# openmpt's row: 6 ticks, each a whole number of samples, 2.5/133 s rounded
# down (828 samples at 44100 Hz). Taking the exact 2.5/133 s instead lets the
# row clock run ahead of the render by 0.11 %, 180 ms by order 26, so that the
# window of a late row misses the row's own onset.
ROW_SECONDS = 6 * int(RATE * 2.5 / 133) / RATE
ACCENTS = [(12, 0), (14, 0), (17, 63), (18, 31), (18, 63), (19, 32)]
# The script's fades: (start order, row) to the row its next picture appears.
FADES = [((3, 48), (4, 0)), ((9, 32), (10, 0)), ((13, 44), (14, 0)),
         ((17, 39), (17, 63)), ((23, 42), (24, 0)), ((25, 42), (26, 0))]
GROOVE_ORDERS = (6, 9)                # orders 6, 7 and 8
GOALS = {"accent": 3.0, "fade_db": 10.0, "below100": 45.0, "above2k": 3.0,
         "repeats": 12, "balance_db": 1.0}


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: expected 16-bit samples")
        ch = w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32768.0
        if w.getframerate() != RATE:
            sys.exit(f"{path}: expected {RATE} Hz")
    return data.reshape(-1, ch)


def render_openmpt(module, tmp):
    copy = os.path.join(tmp, "song.s3m")
    shutil.copyfile(module, copy)
    subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--no-float",
                    "--samplerate", str(RATE), "--output-type", "wav", copy],
                   check=True, stdout=subprocess.DEVNULL)
    return read_wav(copy + ".wav")


def render_morvik(tool, module, tmp):
    out = os.path.join(tmp, "morvik.wav")
    subprocess.run([tool, module, "-o", out], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return read_wav(out)


def flux_per_row(mono, rows):
    n, hop = 1024, 256
    frames = 1 + (len(mono) - n) // hop
    win = np.hanning(n)
    idx = np.arange(n)[None, :] + hop * np.arange(frames)[:, None]
    mag = np.abs(np.fft.rfft(mono[idx] * win, axis=1))
    flux = np.concatenate([[0.0], np.maximum(mag[1:] - mag[:-1], 0).sum(axis=1)])
    centres = (np.arange(frames) * hop + n / 2) / RATE
    out = np.zeros(rows)
    for r in range(rows):
        t = r * ROW_SECONDS
        lo, hi = np.searchsorted(centres, [t - 0.006, t + 0.030])
        out[r] = flux[lo:hi].max() if hi > lo else 0.0
    return out


def level_db(x):
    rms = np.sqrt(np.mean(x ** 2)) if len(x) else 0.0
    return 20 * np.log10(max(rms, 1e-9))


def band_energy(x, lo_hz, hi_hz):
    power = np.abs(np.fft.rfft(x)) ** 2
    freqs = np.fft.rfftfreq(len(x), 1 / RATE)
    return power[(freqs >= lo_hz) & (freqs < hi_hz)].sum(), power.sum()


def sample_at(order, row):
    return int(round((order * 64 + row) * ROW_SECONDS * RATE))


def read_patterns(path):
    """Bars of the song in play order: each a tuple of 16 rows x 14 cells."""
    b = open(path, "rb").read()
    u16 = lambda at: struct.unpack_from("<H", b, at)[0]
    orders, nins, npat = u16(0x20), u16(0x22), u16(0x24)
    order_list = list(b[0x60:0x60 + orders])
    pat_ptr = [u16(0x60 + orders + 2 * nins + 2 * p) * 16 for p in range(npat)]
    patterns = []
    for at in pat_ptr:
        rows = [[None] * 32 for _ in range(64)]
        i, row = at + 2, 0
        while row < 64:
            mask = b[i]; i += 1
            if mask == 0:
                row += 1
                continue
            cell = []
            if mask & 0x20: cell += [b[i], b[i + 1]]; i += 2
            else: cell += [None, None]
            if mask & 0x40: cell += [b[i]]; i += 1
            else: cell += [None]
            if mask & 0x80: cell += [b[i], b[i + 1]]; i += 2
            else: cell += [None, None]
            rows[row][mask & 31] = tuple(cell)
        patterns.append(rows)
    bars, by_channel = [], []
    for p in order_list:
        if p >= 254:
            break
        for bar in range(4):
            rows = patterns[p][bar * 16:(bar + 1) * 16]
            bars.append(tuple(tuple(r[:14]) for r in rows))
            by_channel.append([tuple(r[c] for r in rows) for c in range(14)])
    return bars, by_channel


def order_patterns(path):
    b = open(path, "rb").read()
    orders = [p for p in b[0x60:0x60 + struct.unpack_from("<H", b, 0x20)[0]]]
    return orders[:orders.index(255)] if 255 in orders else orders


def channel_levels(module, tmp):
    """RMS and peak (dBFS) of each channel alone in the groove, from openmpt
    renders of copies of the module with every other channel muted."""
    b = bytearray(open(module, "rb").read())
    out = []
    for c in range(14):
        solo = bytearray(b)
        for o in range(14):
            if o != c:
                solo[0x40 + o] |= 0x80  # bit 7: channel muted
        path = os.path.join(tmp, f"solo{c}.s3m")
        open(path, "wb").write(solo)
        subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--no-float", "--samplerate", str(RATE),
                        "--output-type", "wav", path], check=True, stdout=subprocess.DEVNULL)
        x = read_wav(path + ".wav").mean(axis=1)
        g = x[sample_at(GROOVE_ORDERS[0], 0):sample_at(GROOVE_ORDERS[1], 0)]
        out.append((level_db(g), 20 * np.log10(max(np.abs(g).max(), 1e-9))))
    return out


def show_loudness(tool, tmp):
    out = os.path.join(tmp, "show.wav")
    env = dict(os.environ, ULTRASND="240,1,1,11,7")
    subprocess.run([tool, "--headless", "--wav", out], check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    r = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-i", out, "-af", "ebur128=peak=true",
                        "-f", "null", "-"], capture_output=True, text=True, check=True)
    summary = r.stderr[r.stderr.rfind("Summary:"):]
    lufs = float(re.search(r"I:\s+(-?[\d.]+) LUFS", summary).group(1))
    peak = float(re.search(r"Peak:\s+(-?[\d.]+) dBFS", summary).group(1))
    return lufs, peak


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("module")
    ap.add_argument("--morvik-s3m", default="build/app/morvik-s3m")
    ap.add_argument("--show", help="path of morvik: also measure the show's own render")
    ap.add_argument("--json", help="write the figures to this file")
    ap.add_argument("--channels", action="store_true", help="also the level of each channel alone in the groove")
    a = ap.parse_args()

    fig, ok = {}, True
    def report(name, value, passed, goal):
        nonlocal ok
        ok &= passed
        print(f"  {name:<34} {value:<26} {goal:<14} {'PASS' if passed else 'MISS'}")

    with tempfile.TemporaryDirectory() as tmp:
        stereo = render_openmpt(a.module, tmp)
        mono = stereo.mean(axis=1)
        rows = 28 * 64
        strength = flux_per_row(mono, rows)
        rel = strength / strength.mean()

        print("Accents (onset strength / mean row, openmpt render)")
        fig["accents"] = {}
        for o, r in ACCENTS:
            v = rel[o * 64 + r]
            fig["accents"][f"{o},{r}"] = round(float(v), 2)
            report(f"{o},{r}", f"{v:.2f}x", v >= GOALS["accent"], ">= 3x")
        top = np.argsort(rel)[::-1][:5]
        print("  strongest rows: " + ", ".join(f"{i // 64},{i % 64} {rel[i]:.1f}x" for i in top))

        print("Fades (RMS dBFS per 8 rows, openmpt render)")
        fig["fades"] = {}
        for (o0, r0), (o1, r1) in FADES:
            a0, a1 = o0 * 64 + r0, o1 * 64 + r1
            steps = []
            for s in range(a0, a1, 8):
                e = min(s + 8, a1)
                steps.append(level_db(mono[sample_at(0, s):sample_at(0, e)]))
            fall = steps[0] - steps[-1]
            rises = max([0.0] + [steps[i + 1] - steps[i] for i in range(len(steps) - 1)])
            fig["fades"][f"{o0},{r0}"] = {"steps": [round(x, 1) for x in steps], "fall": round(fall, 1)}
            report(f"{o0},{r0} to {o1},{r1}", f"fall {fall:.1f} dB (rise {rises:.1f})",
                   fall >= GOALS["fade_db"], ">= 10 dB")
            print("      " + " ".join(f"{x:.1f}" for x in steps))

        g = mono[sample_at(GROOVE_ORDERS[0], 0):sample_at(GROOVE_ORDERS[1], 0)]
        low, total = band_energy(g, 0, 100)
        high, _ = band_energy(g, 2000, RATE)
        power = np.abs(np.fft.rfft(g)) ** 2
        centroid = (power * np.fft.rfftfreq(len(g), 1 / RATE)).sum() / power.sum()
        fig["groove"] = {"below100": round(100 * low / total, 1), "above2k": round(100 * high / total, 1),
                         "centroid": round(float(centroid))}
        print(f"Groove (orders {GROOVE_ORDERS[0]}-{GROOVE_ORDERS[1] - 1}, openmpt render), centroid {centroid:.0f} Hz")
        report("energy below 100 Hz", f"{100 * low / total:.1f} %", 100 * low / total <= GOALS["below100"], "<= 45 %")
        report("energy above 2 kHz", f"{100 * high / total:.1f} %", 100 * high / total >= GOALS["above2k"], ">= 3 %")

        bars, by_channel = read_patterns(a.module)
        repeats = sum(1 for i, b in enumerate(bars) if b in bars[:i])
        # An order that plays a pattern again repeats its four bars whatever they
        # hold: with 28 orders of 20 patterns, at least 32 bars repeat.
        orders = order_patterns(a.module)
        replays = sum(1 for i, p in enumerate(orders) if p in orders[:i])
        fresh = [b for i, b in enumerate(bars) if orders[i // 4] not in orders[:i // 4]]
        inside = sum(1 for i, b in enumerate(fresh) if b in fresh[:i])
        fig["repeated_bars"] = repeats
        fig["repeated_bars_in_first_plays"] = inside
        print("Repetition (note data)")
        report("bars repeating an earlier bar", f"{repeats} of {len(bars)}", repeats <= GOALS["repeats"], "<= 12")
        print(f"      {replays} orders replay a pattern ({4 * replays} bars); "
              f"{inside} of the other {len(fresh)} bars repeat an earlier one")
        for name, c in (("kick", 0), ("snare", 1), ("hat", 2), ("bass", 3)):
            played = [b[c] for b in by_channel if any(x is not None for x in b[c])]
            print(f"      {name}: {len(set(played))} distinct bars in {len(played)}")

        m = render_morvik(a.morvik_s3m, a.module, tmp)
        el, _ = band_energy(m[:, 0], 60, 150)
        er, _ = band_energy(m[:, 1], 60, 150)
        bal = 10 * np.log10(el / er)
        fig["balance_60_150_db"] = round(float(bal), 2)
        print("Low end in stereo (morvik-s3m render)")
        report("60-150 Hz left/right", f"{bal:+.2f} dB", abs(bal) <= GOALS["balance_db"], "within 1 dB")

        if a.channels:
            print("Channels alone in the groove (RMS / peak dBFS, openmpt render)")
            names = ["kick", "snare", "hat", "bass", "pad1", "pad2", "pad3", "lead", "echo", "arp", "bell",
                     "stab1", "stab2", "fx"]
            fig["channels"] = {}
            for name, (rms, peak) in zip(names, channel_levels(a.module, tmp)):
                fig["channels"][name] = [round(float(rms), 1), round(float(peak), 1)]
                print(f"  {name:<8} {rms:6.1f} {peak:6.1f}")

        if a.show:
            lufs, peak = show_loudness(a.show, tmp)
            fig["show"] = {"lufs": lufs, "true_peak": peak}
            print("The show's own render")
            report("integrated loudness", f"{lufs:.1f} LUFS", abs(lufs + 14) <= 1.0, "-14 +-1")
            report("true peak", f"{peak:.1f} dBFS", peak < -1.0, "< -1 dBFS")

    if a.json:
        with open(a.json, "w") as f:
            json.dump(fig, f, indent=1)
    print("all goals met" if ok else "some goals missed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
