#!/usr/bin/env python3
"""Measures the show's module and the show's own sound as a listener would:
whether each hit sounds with its picture, how the accents stand out, how the
fades fall, what the note data says of harmony, line and drums, how loud each
section is, and how the mix spreads over the spectrum and between left and right.

    tools/music/measure.py build/assets/show.s3m [--morvik-s3m build/app/morvik-s3m]
                           [--show build/app/morvik] [--channels] [--json OUT.json]

Renders the module with `openmpt123 --samplerate 44100` (16-bit) and with
`morvik-s3m -o`, then reports:

- onset strength of the rows that come with the script's picture changes,
  relative to the mean row of the song. The openmpt render is mixed to mono; a
  Hann-windowed STFT of 1024 samples with a hop of 256 gives the spectral flux
  of each frame (the sum over bins of the positive increases of linear
  magnitude from the frame before; a frame is dated at its centre). A row's
  strength is the largest flux from 6 ms before to 30 ms after the row's start,
  rows lasting 6 ticks of 2.5 / 133 s rounded down to whole samples, as openmpt
  renders them;
- the level (RMS, dBFS) in 8-row steps through each of the script's fades, and
  the fall from the first step to the last;
- the share of the groove's energy (orders 6-8) below 100 Hz and above 2 kHz;
- the number of bars (16 rows, all 14 channels) that exactly repeat an earlier
  bar of the song, from the note data;
- the left/right balance of the 60-150 Hz band over the whole morvik-s3m render
  (that player applies the module's stored pans), for the eye;
- from the note data (notes.py): minor seconds and ninths between a melody
  note longer than two rows and the accompaniment, steps and leaps of the lead
  in orders 20-23, the orders that state the call's head, the share of kick and
  snare notes at volume 64, and the snare's fill bars;
- from openmpt solo renders: the snare against the kick in the groove (and from
  the module, the snare sample's body and centroid), and how
  far up the pad, the bright parts and the lead reach;
- with --channels, the RMS and peak level of each channel alone in the groove;
- with --show, the show itself (ULTRASND=240,1,1,11,7 morvik --headless --wav
  --trace): for every script row that changes the picture, the strongest onset
  (the same flux) within 250 ms of the first frame that shows the change (the
  frame after the one whose trace line runs the row; frame f is shown at
  f / 70.086 s), relative to that frame, and its strength against the song's
  mean row (rows of 6 x 469 x 40 us); the integrated loudness and true peak
  (ffmpeg's ebur128); the share of 2-6 kHz; the left/right correlation and
  low-end balance; and each section's gated, K-weighted loudness.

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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import notes  # noqa: E402  (beside this file)

RATE = 44100
# openmpt's row: 6 ticks, each a whole number of samples, 2.5/133 s rounded
# down (828 samples at 44100 Hz). Taking the exact 2.5/133 s instead lets the
# row clock run ahead of the render by 0.11 %, 180 ms by order 26, so that the
# window of a late row misses the row's own onset.
ROW_SECONDS = 6 * int(RATE * 2.5 / 133) / RATE
# The rows whose notes come with the script's picture changes (the row after
# each script row: see SYNC_ROWS).
ACCENTS = [(4, 1), (5, 1), (6, 1), (8, 1), (10, 1), (12, 1), (14, 1), (18, 0), (18, 32), (19, 0), (19, 33),
           (24, 1), (26, 1), (27, 1)]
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


def solo(module, tmp, channels, name):
    """An openmpt render of the module with every channel but these muted."""
    b = bytearray(open(module, "rb").read())
    for o in range(14):
        if o not in channels:
            b[0x40 + o] |= 0x80  # bit 7: channel muted
    path = os.path.join(tmp, f"{name}.s3m")
    open(path, "wb").write(b)
    subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--no-float", "--samplerate", str(RATE),
                    "--output-type", "wav", path], check=True, stdout=subprocess.DEVNULL)
    return read_wav(path + ".wav")


def run_show(tool, tmp):
    """The show's own render and its trace: ULTRASND=240,1,1,11,7 morvik --headless."""
    wav, trace = os.path.join(tmp, "show.wav"), os.path.join(tmp, "show.jsonl")
    env = dict(os.environ, ULTRASND="240,1,1,11,7")
    subprocess.run([tool, "--headless", "--wav", wav, "--trace", trace], check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rows = [json.loads(line) for line in open(trace)]
    return wav, read_wav(wav), [r for r in rows if "entry" in r]


def ebur128(wav):
    r = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-i", wav, "-af", "ebur128=peak=true",
                        "-f", "null", "-"], capture_output=True, text=True, check=True)
    summary = r.stderr[r.stderr.rfind("Summary:"):]
    lufs = float(re.search(r"I:\s+(-?[\d.]+) LUFS", summary).group(1))
    peak = float(re.search(r"Peak:\s+(-?[\d.]+) dBFS", summary).group(1))
    return lufs, peak


def k_weighting_power(freqs):
    """|H(f)|^2 of the K-weighting of ITU-R BS.1770 (its high shelf and high
    pass), as bilinear biquads at RATE from their analog prototypes."""
    def biquad(b, a):
        z = np.exp(-2j * np.pi * freqs / RATE)
        return np.abs((b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)) ** 2
    # High shelf: +4 dB above about 1.7 kHz.
    g, q, fc = 3.99984385397, 0.7071752369554196, 1681.9744509555319
    k = np.tan(np.pi * fc / RATE)
    vh, vb = 10 ** (g / 20), (10 ** (g / 20)) ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = biquad([(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0],
                   [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    # High pass at 38 Hz.
    q, fc = 0.5003270373253953, 38.13547087613982
    k = np.tan(np.pi * fc / RATE)
    a0 = 1 + k / q + k * k
    hp = biquad([1, -2, 1], [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    return shelf * hp


def k_loudness(stereo):
    """Gated loudness (LUFS) of a stretch, as BS.1770: 400 ms blocks every
    100 ms, K-weighted in the frequency domain (Parseval), gated at -70 LUFS
    and 10 LU under the ungated mean."""
    n, hop = int(0.4 * RATE), int(0.1 * RATE)
    if len(stereo) < n:
        return float("-inf")
    weight = k_weighting_power(np.fft.rfftfreq(n, 1 / RATE))
    blocks = []
    for at in range(0, len(stereo) - n + 1, hop):
        power = np.abs(np.fft.rfft(stereo[at:at + n], axis=0)) ** 2
        power[1:-1] *= 2  # one-sided spectrum: the bins between DC and Nyquist count twice
        blocks.append((power * weight[:, None]).sum() / (n * n))
    z = np.array(blocks)
    lk = -0.691 + 10 * np.log10(np.maximum(z, 1e-20))
    z = z[lk > -70]
    if not len(z):
        return float("-inf")
    rel = -0.691 + 10 * np.log10(z.mean()) - 10
    z = z[-0.691 + 10 * np.log10(z) > rel]
    return float(-0.691 + 10 * np.log10(z.mean()))


def onset_flux(mono):
    """Spectral flux of a Hann STFT of 1024 samples, hop 256, and the time of
    each frame's centre."""
    n, hop = 1024, 256
    frames = 1 + (len(mono) - n) // hop
    win = np.hanning(n)
    flux = np.zeros(frames)
    prev = None
    for at in range(0, frames, 4096):  # in slices, to keep the memory small
        idx = np.arange(n)[None, :] + hop * np.arange(at, min(frames, at + 4096))[:, None]
        mag = np.abs(np.fft.rfft(mono[idx] * win, axis=1))
        before = np.vstack([mag[:1] if prev is None else prev[None, :], mag[:-1]])
        flux[at:at + len(mag)] = np.maximum(mag - before, 0).sum(axis=1)
        prev = mag[-1]
    return flux, (np.arange(frames) * hop + n / 2) / RATE


def listen_to_notes(module, report, fig):
    """What the note data says: clashes, the climax's line, the drums' volumes, fills."""
    mod = notes.Module(module)
    found = notes.clashes(mod)
    late = [c for c in found if 20 * 64 <= c[0] < 28 * 64]
    fig["clashes"] = {"song": len(found), "orders_20_27": len(late)}
    print("Harmony and line (note data)")
    report("clashes in orders 20-27", f"{len(late)} ({len(found)} in the song)", not late, "0")
    for at, mp, op, och in late[:6]:
        print(f"      {at // 64},{at % 64}: {notes.note_name(mp)} against {notes.note_name(op)} (channel {och})")
    steps, leaps = notes.lead_motion(mod, 20, 23)
    share = steps / max(1, steps + leaps)
    fig["lead_20_23"] = {"steps": steps, "leaps": leaps}
    report("lead steps in orders 20-23", f"{steps} steps, {leaps} leaps", share >= 0.5, ">= half")
    heads = notes.head_orders(mod)
    want = [o for o in (20, 21, 22, 23, 26, 27)]
    missing = [o for o in want if o not in heads]
    fig["hook_head_orders"] = heads
    report("hook's head in 20-23, 26-27", "missing in " + (",".join(map(str, missing)) or "none"),
           not missing, "in each")
    share64, count = notes.drum_share_at_64(mod)
    fig["drums_at_64"] = round(100 * share64, 1)
    report("kick and snare notes at 64", f"{100 * share64:.0f} % of {count}", share64 <= 0.10, "<= 10 %")
    fills = notes.fill_bars(mod)
    distinct = {bar for _, bar in fills}
    into20 = any(20 * 64 - 16 <= s <= 20 * 64 + 1 and s + 16 >= 20 * 64 for s, _ in fills)
    fig["fills"] = {"bars": len(fills), "distinct": len(distinct), "into_20": into20}
    report("distinct fill bars", f"{len(distinct)} ({len(fills)} bars)", len(distinct) >= 4, ">= 4")
    report("a fill leads into order 20", "yes" if into20 else "no", into20, "yes")


def snare_body(module):
    """The snare sample's body: how long its 150-300 Hz band stays within 20 dB
    of its peak (10 ms frames), that band's share of the sample's energy, and
    the sample's spectral centroid. The snare is
    instrument 2, played at its own rate (module note C-6, 33452 Hz)."""
    b = open(module, "rb").read()
    n_orders = struct.unpack_from("<H", b, 0x20)[0]
    at = struct.unpack_from("<H", b, 0x60 + n_orders + 2)[0] * 16
    start = struct.unpack_from("<H", b, at + 0x0E)[0] * 16
    length = struct.unpack_from("<I", b, at + 0x10)[0]
    x = (np.frombuffer(b[start:start + length], dtype=np.uint8).astype(np.float64) - 128) / 128
    rate, hop = 33452, 335
    frames = [x[i:i + 2 * hop] for i in range(0, len(x) - 2 * hop, hop)]
    f = np.fft.rfftfreq(2 * hop, 1 / rate)
    band = np.array([(np.abs(np.fft.rfft(fr * np.hanning(len(fr)))) ** 2)[(f >= 150) & (f < 300)].sum()
                     for fr in frames])
    top = int(np.argmax(band))
    after = np.nonzero(band[top:] < band[top] * 0.01)[0]
    lasts = (after[0] if len(after) else len(band) - top) * hop / rate
    power = np.abs(np.fft.rfft(x)) ** 2
    freqs = np.fft.rfftfreq(len(x), 1 / rate)
    centroid = (power * freqs).sum() / power.sum()
    share = power[(freqs >= 150) & (freqs < 300)].sum() / power.sum()
    return 1000 * lasts, 100 * share, centroid


def solos(module, tmp, report, fig):
    """Kick against snare in the groove, and how far up the pad and the bright parts reach."""
    groove = slice(sample_at(GROOVE_ORDERS[0], 0), sample_at(GROOVE_ORDERS[1], 0))
    kick = solo(module, tmp, {0}, "kick").mean(axis=1)[groove]
    snare = solo(module, tmp, {1}, "snare").mean(axis=1)[groove]
    gap = level_db(kick) - level_db(snare)
    power = np.abs(np.fft.rfft(snare)) ** 2
    centroid = (power * np.fft.rfftfreq(len(snare), 1 / RATE)).sum() / power.sum()
    fig["snare_under_kick_db"] = round(float(gap), 1)
    print("Solos (openmpt renders, the groove: orders 6-8)")
    report("snare under the kick (RMS)", f"{gap:.1f} dB, centroid {centroid:.0f} Hz", gap <= 6, "within 6 dB")
    body_ms, body_share, sample_centroid = snare_body(module)
    fig["snare_body"] = {"ms": round(body_ms), "share": round(body_share, 1), "centroid": round(sample_centroid)}
    report("snare body, 150-300 Hz", f"{body_ms:.0f} ms to -20 dB, {body_share:.0f} % of the sample",
           body_ms >= 100 and body_share >= 20, ">= 100 ms, 20 %")
    print(f"      the snare sample's centroid {sample_centroid:.0f} Hz")
    for name, chans in (("pad", {4, 5, 6}), ("bell, arp, stab", {9, 10, 11, 12}), ("lead", {7})):
        x = solo(module, tmp, chans, name.split(",")[0]).mean(axis=1)
        high, total = band_energy(x, 5000, RATE)
        # The highest third-octave band within 30 dB of the strongest one.
        power = np.abs(np.fft.rfft(x)) ** 2
        f = np.fft.rfftfreq(len(x), 1 / RATE)
        centres = 100 * 2 ** (np.arange(0, 24) / 3)
        bands = np.array([power[(f >= c / 2 ** (1 / 6)) & (f < c * 2 ** (1 / 6))].sum() for c in centres])
        edge = centres[np.nonzero(bands >= bands.max() * 1e-3)[0].max()]
        fig[f"reach_{name.split(',')[0]}"] = {"above5k": round(100 * high / total, 2), "edge_hz": int(edge)}
        passed = edge > 5000 if name != "lead" else True
        report(f"{name}: reach, energy > 5 kHz", f"{edge:.0f} Hz, {100 * high / total:.2f} %", passed,
               "past 5 kHz" if name != "lead" else "")


# The script rows that change the picture; the picture appears with the notes
# of the row after each (the published row is the one whose ticks have ended).
SYNC_ROWS = [(4, 0), (5, 0), (6, 0), (8, 0), (10, 0), (12, 0), (14, 0), (17, 63), (18, 31), (18, 63),
             (19, 32), (24, 0), (26, 0), (27, 0)]
FRAME_HZ = 70.086
SHOW_TICK = 469 * 40e-6          # ((125000 / 133) >> 1) x 40 us
SHOW_ROW = 6 * SHOW_TICK
SECTIONS = [("night", 0, 1), ("pulse, turn", 2, 3), ("cards", 4, 5), ("groove", 6, 9), ("cards 2", 10, 11),
            ("coarse", 12, 13), ("refined", 14, 17), ("slides", 18, 19), ("climax", 20, 23),
            ("cards 3", 24, 25), ("reprise", 26, 26), ("last", 27, 27)]


def measure_show(tool, tmp, report, fig):
    wav, stereo, trace = run_show(tool, tmp)
    mono = stereo.mean(axis=1)
    first = {}
    for e in trace:
        first.setdefault((e["order"], e["row"]), e["frame"])
    # When the song's rows start in the render: a row is published 5 ticks after
    # its notes, and read by the frame after that, on average half a frame later.
    starts = [(f - 0.5) / FRAME_HZ - 5 * SHOW_TICK - (o * 64 + r) * SHOW_ROW for (o, r), f in first.items()]
    origin = float(np.median(starts))
    flux, centres = onset_flux(mono)
    edges = np.searchsorted(centres, origin + SHOW_ROW * np.arange(28 * 64 + 1))
    mean_row = np.mean([flux[lo:hi].max() for lo, hi in zip(edges[:-1], edges[1:]) if hi > lo])

    print("Sync (the show's own render: onset against the first frame that shows the change)")
    fig["sync"] = {}
    for o, r in SYNC_ROWS:
        shown = (first[(o, r)] + 1) / FRAME_HZ
        lo, hi = np.searchsorted(centres, [shown - 0.25, shown + 0.25])
        k = lo + int(np.argmax(flux[lo:hi]))
        dt = 1000 * (centres[k] - shown)
        strength = flux[k] / mean_row
        fig["sync"][f"{o},{r}"] = {"ms": round(dt), "strength": round(float(strength), 1)}
        report(f"{o},{r} (frame {first[(o, r)] + 1})", f"{dt:+.0f} ms, {strength:.1f}x",
               -20 <= dt <= 40 and strength >= 3, "-20..+40, >= 3x")

    lufs, peak = ebur128(wav)
    high, total = band_energy(mono, 2000, 6000)
    corr = float(np.corrcoef(stereo[:, 0], stereo[:, 1])[0, 1])
    fig["show"] = {"lufs": lufs, "true_peak": peak, "presence": round(100 * high / total, 1),
                   "correlation": round(corr, 3)}
    print("The show's own render")
    report("integrated loudness", f"{lufs:.1f} LUFS", -15 <= lufs <= -13, "-15..-13")
    report("true peak", f"{peak:.1f} dBFS", peak < -1.0, "< -1 dBFS")
    report("presence 2-6 kHz", f"{100 * high / total:.1f} % of the energy", 100 * high / total >= 5, ">= 5 %")
    report("left/right correlation", f"{corr:.3f}", 0.6 <= corr <= 0.95, "0.6..0.95")
    el, _ = band_energy(stereo[:, 0], 60, 150)
    er, _ = band_energy(stereo[:, 1], 60, 150)
    bal = 10 * np.log10(el / er)
    fig["show"]["balance_60_150_db"] = round(float(bal), 2)
    report("60-150 Hz left/right", f"{bal:+.2f} dB", abs(bal) <= GOALS["balance_db"], "within 1 dB")

    at = lambda order: max(0, int(round((origin + order * 64 * SHOW_ROW) * RATE)))
    level = {name: k_loudness(stereo[at(a):at(b + 1)]) for name, a, b in SECTIONS}
    fig["sections_lufs"] = {k: round(v, 1) for k, v in level.items()}
    print("      " + ", ".join(f"{k} {v:.1f}" for k, v in level.items()) + " (LUFS, K-weighted, gated)")
    report("climax above refined", f"{level['climax'] - level['refined']:+.1f} dB",
           level["climax"] - level["refined"] >= 3, ">= 3 dB")
    report("refined under coarse", f"{level['coarse'] - level['refined']:+.1f} dB",
           level["coarse"] - level["refined"] >= 1.5, ">= 1.5 dB")
    report("last order under order 26", f"{level['reprise'] - level['last']:+.1f} dB",
           level["reprise"] - level["last"] >= 1.5, ">= 1.5 dB")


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
        # morvik-s3m maps the table's 16 steps onto the fine pan, where the card's
        # centre step 7 lies a little left of the middle: for the eye only.
        print(f"Low end in stereo (morvik-s3m render): 60-150 Hz left/right {bal:+.2f} dB")

        if a.channels:
            print("Channels alone in the groove (RMS / peak dBFS, openmpt render)")
            names = ["kick", "snare", "hat", "bass", "pad1", "pad2", "pad3", "lead", "echo", "arp", "bell",
                     "stab1", "stab2", "fx"]
            fig["channels"] = {}
            for name, (rms, peak) in zip(names, channel_levels(a.module, tmp)):
                fig["channels"][name] = [round(float(rms), 1), round(float(peak), 1)]
                print(f"  {name:<8} {rms:6.1f} {peak:6.1f}")

        listen_to_notes(a.module, report, fig)
        solos(a.module, tmp, report, fig)
        if a.show:
            measure_show(a.show, tmp, report, fig)

    if a.json:
        with open(a.json, "w") as f:
            json.dump(fig, f, indent=1)
    print("all goals met" if ok else "some goals missed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
