#include "text/bumped_picture.h"

#include <algorithm>
#include <cstring>

#include "scenes/backdrop.h"
#include "shell/memory.h"
#include "shell/screen.h"

int32_t* reliefMap = nullptr;

namespace {
constexpr int W = screenWidthPixels, H = screenHeightPixels;
constexpr int glowSide = radialGlowSide;
constexpr int32_t pictureOrigin = 140 * glowSide + 130;  // the picture's (0, 0) in the glow: column 130, row 140
constexpr int32_t glowPixels = glowSide * glowSide;
constexpr int firstLitRow = 2, litRows = 196;             // rows 2..197 of the result
}

void buildReliefMap() {
    reliefMap = static_cast<int32_t*>(allocHighMemory(W * H * sizeof(int32_t), "the relief map"));
    // Neighbours are taken in the linear layout: left of x = 0 is the previous
    // row's last pixel. Below row 199 lies the backdrop's work image, whose
    // first row (a border) is 0; buildBackdrop keeps it right behind the image.
    const uint8_t* B = backdropImage;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int i = y * W + x;
            int32_t d = 0;
            if (x != W - 1 && y != 0) {
                const int32_t gx = 8 * (B[i - 1] - B[i + 1]);
                const int32_t gy = 8 * (B[i - W] - B[i + W]);
                d = gy * glowSide + gx;
            }
            reliefMap[i] = y * glowSide + x + d;
        }
    }
}

void buildBumpedPicture() {
    BumpedPicture = static_cast<uint8_t*>(allocMemory(screenSize, "the bump-lit picture"));
    // The unwritten rows would hold whatever the pool held before; they are
    // cleared so that the picture is the same on every run.
    std::memset(BumpedPicture, 0, firstLitRow * W);
    std::memset(BumpedPicture + (firstLitRow + litRows) * W, 0, (H - firstLitRow - litRows) * W);
    for (int i = 0; i < litRows * W; ++i) {
        // Held to the glow image, which a steep enough backdrop would leave
        // (the embedded picture stays inside).
        const int32_t at = std::clamp(reliefMap[i] + pictureOrigin, 0, glowPixels - 1);
        BumpedPicture[firstLitRow * W + i] = radialGlow600[at];
    }
}
