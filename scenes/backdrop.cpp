#include "scenes/backdrop.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "assets/art.h"
#include "engine3d/math.h"
#include "shell/memory.h"
#include "shell/screen.h"

uint8_t* backdropImage = nullptr;
uint8_t* radialGlow600 = nullptr;
uint8_t* BumpedPicture = nullptr;  // built by buildBumpedPicture (text/)

namespace {
constexpr int W = screenWidthPixels, H = screenHeightPixels;
constexpr int windowColumn = 50, windowRow = 50;  // the middle 160x100 of the picture
constexpr uint8_t glowValue = 31;    // the soft layer's set bits
constexpr uint8_t sharpValue = 14;   // the sharp layer's set bits
}

void expandBits(const uint8_t* bits, int pixelCount, uint8_t value, uint8_t* target) {
    for (int i = 0; i < pixelCount; ++i) target[i] = (bits[i >> 3] << (i & 7)) & 0x80 ? value : 0;
}

void blur3x3(const uint8_t* s, uint8_t* target, int width, int height) {
    for (int i = width; i < (height - 2) * width; ++i) {
        // Departure: the up-left neighbour of row 1's first pixel lies before
        // the image; it reads as 0, the value of an empty picture's edge.
        const int upLeft = i - width - 1 >= 0 ? s[i - width - 1] : 0;
        const int sum = 4 * s[i] + 2 * (s[i - 1] + s[i + 1] + s[i - width] + s[i + width]) + upLeft +
                        s[i - width + 1] + s[i + width - 1] + s[i + width + 1];
        target[i] = static_cast<uint8_t>(sum / 16 ? sum / 16 : 1);
    }
    std::memcpy(target, target + width, width);
    std::memcpy(target + (height - 2) * width, target + (height - 3) * width, width);
    std::memcpy(target + (height - 1) * width, target + (height - 4) * width, width);
}

void softenBitmap(const uint8_t* bits, int width, int height, uint8_t* target) {
    {
        const HighPoolScope temporary;
        auto* expanded = static_cast<uint8_t*>(allocHighMemory(width * height, "the expanded backdrop bits"));
        expandBits(bits, width * height, glowValue, expanded);
        blur3x3(expanded, target, width, height);
    }
    std::memset(target, 0, width);
    std::memset(target + (height - 1) * width, 0, width);
    for (int y = 0; y < height; ++y) target[y * width] = target[y * width + width - 1] = 0;
}

void enlarge2x(const uint8_t* source, uint8_t* target) {
    const uint8_t* window = source + windowRow * W + windowColumn;
    // Even rows: the window pixel, then its mean with the pixel to its right
    // (for the last column, the source pixel just right of the window).
    for (int y = 0; y < H / 2; ++y) {
        const uint8_t* in = window + y * W;
        uint8_t* out = target + 2 * y * W;
        for (int x = 0; x < W / 2; ++x) {
            out[2 * x] = in[x];
            out[2 * x + 1] = static_cast<uint8_t>((in[x] + in[x + 1]) / 2);
        }
    }
    // Odd rows 1..197: the mean of the rows above and below; row 199 repeats 198.
    for (int y = 1; y < H - 1; y += 2)
        for (int x = 0; x < W; ++x)
            target[y * W + x] = static_cast<uint8_t>((target[(y - 1) * W + x] + target[(y + 1) * W + x]) / 2);
    std::memcpy(target + (H - 1) * W, target + (H - 2) * W, W);
}

uint8_t* buildRadialGlow(int side) {
    const int half = side / 2;
    auto* image = static_cast<uint8_t*>(allocHighMemory(static_cast<size_t>(side) * side, "the radial glow"));
    // The profile falls from 1 by 2/side a step, each value held in single
    // precision.
    // Faithful: the accumulated rounding tips some halfway cases upwards (for
    // side 600, profile(50) is 53 and profile(250) is 11).
    std::vector<uint8_t> levels(half + 1);
    float v = 1.0f;
    const long double step = 2.0L / side;
    for (int i = 0; i <= half; ++i) {
        levels[i] = static_cast<uint8_t>(std::clamp(roundToInt32(63.0L * v), 0, 63));
        v = static_cast<float>(v - step);
    }
    levels[half] = 0;  // the rim is dark whatever the accumulated rounding left
    for (int r = 0; r < half; ++r) {
        for (int c = 0; c < half; ++c) {
            const uint32_t dx = half - c, dy = half - r;
            uint32_t d = isqrt(dx * dx + dy * dy);
            if (d > static_cast<uint32_t>(half)) d = half;
            const uint8_t value = levels[d];
            image[r * side + c] = value;
            image[r * side + side - 1 - c] = value;
            image[(side - 1 - r) * side + c] = value;
            image[(side - 1 - r) * side + side - 1 - c] = value;
        }
    }
    return image;
}

void buildBackdrop() {
    // The result P with the work image Q right behind it; both stay.
    // Faithful: the relief map reads one row past P, which lands on Q's first row (its zero border).
    auto* both = static_cast<uint8_t*>(allocMemory(2 * screenSize, "the backdrop images"));
    uint8_t* P = both;
    uint8_t* Q = both + screenSize;
    markScratch();
    auto* R = static_cast<uint8_t*>(allocMemory(screenSize, "the sharp backdrop layer"));

    softenBitmap(backdropBitmap, W, H, Q);
    enlarge2x(Q, P);
    expandBits(backdropBitmap, W * H, sharpValue, R);
    for (int i = 0; i < screenSize; ++i) R[i] = static_cast<uint8_t>(R[i] + P[i]);
    blur3x3(R, P, W, H);
    backdropImage = P;
    releaseScratch();
}
