// The ring element of the title cards and the closing card: a square stamp
// (a filled disc or lens) placed at evenly spaced angles around an ellipse,
// each set stamp pixel written by the card's own pixel rule.
#pragma once
#include <cstdint>

#include "engine3d/math.h"
#include "platform/vga.h"

// A square one-colour stamp, side x side bytes, row-major; non-zero = set.
struct Stamp {
    const uint8_t* pixels;
    int side;
};

// For angle a = 0, step, 2*step, ... below 4096 (4096 units per turn), the
// stamp's top-left goes to
//   left = cx + mulSin(radius, a),  top = cy + ((mulCos(radius, a) * factor) >> 8)
// (factor 256 = a circle; below it the ring is squashed vertically). For each
// set stamp pixel at target (x, y) inside the 320x200 target, the byte there
// becomes rule(byte, x, y). Stamps go down in angle order, so later stamps see
// (and may overwrite) what earlier ones wrote. Pixels outside the target are
// skipped.
template <class Rule>
void stampRing(int cx, int cy, int radius, int factor, int step, Stamp stamp, uint8_t* target, Rule rule) {
    constexpr int width = screenWidthPixels, height = screenHeightPixels;
    if (step <= 0) return;  // a ring needs a positive angle step
    for (int a = 0; a < 4096; a += step) {
        const int left = cx + mulSin(radius, a);
        const int top = cy + ((mulCos(radius, a) * factor) >> 8);  // arithmetic shift
        for (int r = 0; r < stamp.side; ++r) {
            const int y = top + r;
            if (y < 0 || y >= height) continue;  // clipped to the screen
            for (int c = 0; c < stamp.side; ++c) {
                const int x = left + c;
                if (x < 0 || x >= width || !stamp.pixels[r * stamp.side + c]) continue;
                uint8_t& pixel = target[y * width + x];
                pixel = rule(pixel, x, y);
            }
        }
    }
}
