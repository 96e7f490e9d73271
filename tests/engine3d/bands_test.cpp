// Drawing in bands of rows: a triangle drawn band by band leaves exactly the
// pixels it leaves drawn whole, for any split of the rows.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <vector>

#include "engine3d/rasteriser.h"
#include "harness.h"

namespace {
ScreenTriangle randomTriangle(std::mt19937& random) {
    // Mostly on the screen, some far past its edges; attributes from the
    // whole of their ranges, so that both the clamped and the unclamped span
    // loops run.
    std::uniform_int_distribution<int32_t> x(-80 * 65536, 400 * 65536), y(-60 * 65536, 260 * 65536);
    std::uniform_int_distribution<int32_t> level(-4 * 65536, 140 * 65536), texel(0, 65535);
    ScreenTriangle t{};
    for (ScreenVertex& v : t.vertex) {
        v.x = x(random), v.y = y(random);
        v.u = static_cast<uint16_t>(texel(random)), v.v = static_cast<uint16_t>(texel(random));
        v.intensity = level(random), v.fog = level(random) / 2;
    }
    return t;
}
}

TEST(Bands, ATriangleDrawnBandByBandIsTheTriangleDrawnWhole) {
    EngineTables tables = EngineTables::typical();
    tables.install();
    std::vector<uint8_t> whole(screenSize), banded(screenSize);
    uint8_t* const saved = screenBuffer;
    std::mt19937 random(17);
    // The last split asks for rows off the screen too: they are not drawn.
    const std::vector<std::vector<int>> splits = {
        {0, 200}, {0, 100, 200}, {0, 50, 100, 150, 200}, {0, 1, 7, 99, 100, 199, 200}, {-500, 0, 120, 120, 200, 900}};
    for (int n = 0; n < 3000; n++) {
        const ScreenTriangle t = randomTriangle(random);
        std::fill(whole.begin(), whole.end(), 0);
        screenBuffer = whole.data();
        drawTriangle(t);
        for (const std::vector<int>& split : splits) {
            std::fill(banded.begin(), banded.end(), 0);
            screenBuffer = banded.data();
            // Bands in reverse order: the order of the bands does not matter either.
            for (size_t b = split.size() - 1; b > 0; b--) drawTriangleRows(t, split[b - 1], split[b]);
            ASSERT_TRUE(banded == whole) << "triangle " << n << ", " << split.size() - 1 << " bands";
        }
    }
    screenBuffer = saved;
}
