#!/usr/bin/env python3
"""Contrast of the title cards' words against what they are written over.

    tools/art/contrast.py [MORVIK]      default build/app/morvik

Renders frames of the silent run (headless, no sound) while the origin and the
part card are fully faded in, and for each letter of "destination" (origin
card, turned, colour 243) and "part" (part card, colour 240) computes the WCAG
contrast ratio of the text colour against the pixels around the letter: the
letter's bounding box widened by one pixel, less the letter's own pixels.
Each letter's figure is the 10th percentile of those per-pixel ratios, so the
worst tenth of the background under the letter decides it, not a lucky mean.
Also checks that frame 1538 (the frame before the chapter card fades in) is
black everywhere on the screen. Exits 1 if a letter falls below 4.5:1 or the
frame is not black. Needs Python 3 with numpy (Debian: python3-numpy).
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np

GOAL = 4.5
# (card, frame, word, text colour index, top-left of each letter's cell, turned?)
# The origin card writes "destination" turned at (222,92), ten rows a letter;
# the part card writes "part" upright at (60,124), eleven columns a letter.
ORIGIN_FRAME, PART_FRAME, BLACK_FRAME = 4200, 9700, 1538
WORDS = [
    ("origin", ORIGIN_FRAME, "destination", 243, [(222, 92 + 10 * k) for k in range(11)], True),
    ("part", PART_FRAME, "part", 240, [(60 + 11 * k, 124) for k in range(4)], False),
]


def read_indexed_png(path):
    """An 8-bit indexed PNG as (indices HxW uint8, palette Nx3 uint8)."""
    data = open(path, "rb").read()
    pos, idat, palette, width, height = 8, b"", None, 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind, body = data[pos + 4 : pos + 8], data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 3:
                sys.exit(f"contrast: {path}: not an 8-bit indexed PNG")
        elif kind == b"PLTE":
            palette = np.frombuffer(body, np.uint8).reshape(-1, 3)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    rows = np.zeros((height, width), np.uint8)
    prior = np.zeros(width, np.int32)
    stride = width + 1
    for y in range(height):
        kind, line = raw[y * stride], np.frombuffer(raw[y * stride + 1 : (y + 1) * stride], np.uint8).astype(np.int32)
        out = np.zeros(width, np.int32)
        for x in range(width):  # one byte a pixel: the left neighbour is x-1
            left = out[x - 1] if x else 0
            up, upleft = prior[x], prior[x - 1] if x else 0
            if kind == 0:
                pred = 0
            elif kind == 1:
                pred = left
            elif kind == 2:
                pred = up
            elif kind == 3:
                pred = (left + up) // 2
            else:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else upleft
            out[x] = (line[x] + pred) & 255
        rows[y] = out
        prior = out
    return rows, palette


def luminance(rgb):
    """WCAG relative luminance of 8-bit sRGB colours (..., 3)."""
    c = np.asarray(rgb, np.float64) / 255.0
    lin = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return lin @ np.array([0.2126, 0.7152, 0.0722])


def ratio(a, b):
    hi, lo = np.maximum(a, b), np.minimum(a, b)
    return (hi + 0.05) / (lo + 0.05)


def measure(frames_dir):
    ok = True
    for card, frame, word, ink, cells, turned in WORDS:
        indices, palette = read_indexed_png(os.path.join(frames_dir, f"frame-{frame:05d}.png"))
        text_l = luminance(palette[ink])
        worst, figures = None, []
        for letter, (x, y) in zip(word, cells):
            w, h = (6, 8) if turned else (8, 6)
            cell = indices[y : y + h, x : x + w]
            ys, xs = np.nonzero(cell == ink)
            if len(ys) == 0:
                print(f"{card}: letter '{letter}' at ({x},{y}) not found in colour {ink}")
                ok = False
                continue
            y0, y1 = y + ys.min() - 1, y + ys.max() + 2
            x0, x1 = x + xs.min() - 1, x + xs.max() + 2
            box = indices[y0:y1, x0:x1]
            ground = box[box != ink]
            r = ratio(text_l, luminance(palette[ground]))
            p10 = float(np.percentile(r, 10))
            figures.append(p10)
            worst = p10 if worst is None else min(worst, p10)
            print(f"{card} frame {frame} '{letter}': 10th percentile {p10:5.2f}:1, mean {float(r.mean()):5.2f}:1")
        mean = sum(figures) / len(figures) if figures else 0
        print(f"{card} \"{word}\": worst letter {worst:.2f}:1, mean of letters {mean:.2f}:1 (goal {GOAL}:1)")
        ok = ok and worst is not None and worst >= GOAL
    indices, palette = read_indexed_png(os.path.join(frames_dir, f"frame-{BLACK_FRAME:05d}.png"))
    lit = int(np.count_nonzero(palette[indices].max(axis=2)))
    print(f"frame {BLACK_FRAME}: {lit} pixels not black")
    return ok and lit == 0


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    morvik = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "app", "morvik")
    with tempfile.TemporaryDirectory() as work:
        frames = ",".join(str(f) for f in sorted({ORIGIN_FRAME, PART_FRAME, BLACK_FRAME}))
        env = {k: v for k, v in os.environ.items() if k != "ULTRASND"}
        subprocess.run([morvik, "--headless", "--png", work, "--at", frames, "--max-frames", str(PART_FRAME + 1)],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        sys.exit(0 if measure(work) else 1)


if __name__ == "__main__":
    main()
