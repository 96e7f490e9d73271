#include "text/card_elements.h"

#include <algorithm>

namespace {
constexpr int width = 320, height = 200;

// Boxes and windows are clipped to the screen (the show's all fit).
bool clipBox(int& x0, int& y0, int& x1, int& y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, width - 1), y1 = std::min(y1, height - 1);
    return x0 <= x1 && y0 <= y1;
}
}  // namespace

void fillBox(uint8_t* target, int x0, int y0, int x1, int y1, uint8_t colour) {
    if (!clipBox(x0, y0, x1, y1)) return;
    for (int y = y0; y <= y1; ++y) std::fill(target + y * width + x0, target + y * width + x1 + 1, colour);
}

void addToBox(uint8_t* target, int x0, int y0, int x1, int y1, uint8_t amount) {
    if (!clipBox(x0, y0, x1, y1)) return;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) target[y * width + x] = uint8_t(target[y * width + x] + amount);
}

void copyWindow(const uint8_t* source, int sx0, int sx1, int sy0, int sy1, uint8_t* target, int dx, int dy,
                uint8_t add) {
    const int rowStep = sy0 <= sy1 ? 1 : -1;
    const int rows = (sy1 - sy0) * rowStep + 1;
    for (int k = 0; k < rows; ++k) {
        const int sy = sy0 + k * rowStep, ty = dy + k;
        if (sy < 0 || sy >= height || ty < 0 || ty >= height) continue;
        for (int sx = sx0; sx <= sx1; ++sx) {
            const int tx = dx + (sx - sx0);
            if (sx < 0 || sx >= width || tx < 0 || tx >= width) continue;
            target[ty * width + tx] = uint8_t(source[sy * width + sx] + add);
        }
    }
}
