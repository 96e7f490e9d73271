// The AVX2 span loops against the portable ones: the same bytes on the
// screen, none written outside the spans, and the same edge state left for
// the next half, for every span width 0..40 at every sub-pixel and column
// alignment, near and past both screen edges, fogged and not, with table
// rows inside and outside 0..127; then whole random triangles.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine3d/spans.h"
#include "harness.h"

namespace {
struct Screens {
    std::vector<uint8_t> portable = std::vector<uint8_t>(screenSize), avx2 = std::vector<uint8_t>(screenSize);
    // The same random bytes in both in rows low .. high - 1, so that a byte
    // written outside a span shows.
    void fill(std::mt19937& random, int low = 0, int high = 200) {
        for (int p = low * 320; p < high * 320; p++) portable[p] = avx2[p] = static_cast<uint8_t>(random());
    }
};

// Draws R's rows both ways into `screens` and compares the screens and the
// edge state each leaves.
::testing::AssertionResult sameSpans(const Raster& R, bool fogged, int64_t rows, int64_t firstRow, Screens& screens) {
    uint8_t* const saved = screenBuffer;
    Raster a = R, b = R;
    screenBuffer = screens.portable.data();
    drawSpansPortable(a, fogged, rows, firstRow);
    screenBuffer = screens.avx2.data();
    drawSpansAvx2(b, fogged, rows, firstRow);
    screenBuffer = saved;
    if (screens.portable != screens.avx2)
        for (int p = 0; p < screenSize; p++)
        if (screens.portable[p] != screens.avx2[p])
                return ::testing::AssertionFailure() << "pixel (" << p % 320 << ", " << p / 320 << "): portable "
                                                 << int{screens.portable[p]} << ", avx2 " << int{screens.avx2[p]};
    bool same = a.leftX == b.leftX && a.rightX == b.rightX;
    for (int k = 0; k < 4; k++) same = same && a.left[k] == b.left[k];
    if (!same) return ::testing::AssertionFailure() << "the edge state differs";
    return ::testing::AssertionSuccess();
}

class Spans : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveAvx2Spans()) GTEST_SKIP() << "no AVX2 on this processor";
        tables.install();
    }
    // Noise tables, so that any wrong index shows in the colour.
    EngineTables tables{[](int v, int u) { return static_cast<uint8_t>((u * 131 + v * 71 + (u * v >> 3)) ^ 0x5A); },
                        [](int r, int c) { return static_cast<uint8_t>(c * 7 + r * 13 + (c * r >> 4)); },
                        [](int r, int c) { return static_cast<uint8_t>(c * 11 + r * 29 + (c ^ r)); }};
    Screens screens;
    std::mt19937 random{24};

    // Attributes at the left edge and their per-pixel gradients: texture
    // coordinates anywhere, table values either well inside rows 0..127 or
    // running out of them across the span.
    void randomAttributes(Raster& R, bool inRange) {
        R.texture = texturePage, R.shade = shadeTable, R.fog = fogTable;
        std::uniform_int_distribution<uint32_t> any;
        std::uniform_int_distribution<int32_t> level(inRange ? 20 * 65536 : -30 * 65536, inRange ? 100 * 65536 : 160 * 65536);
        std::uniform_int_distribution<int32_t> slope(inRange ? -65536 / 4 : -8 * 65536, inRange ? 65536 / 4 : 8 * 65536);
        std::uniform_int_distribution<int32_t> texel(-3 * 65536, 3 * 65536);
        R.left = Lanes{any(random), any(random), static_cast<uint32_t>(level(random)), static_cast<uint32_t>(level(random))};
        R.grad = Lanes{static_cast<uint32_t>(texel(random)), static_cast<uint32_t>(texel(random)),
                       static_cast<uint32_t>(slope(random)), static_cast<uint32_t>(slope(random))};
        R.step = Lanes{any(random), any(random), static_cast<uint32_t>(slope(random)), static_cast<uint32_t>(slope(random))};
    }
};
}

TEST_F(Spans, EveryWidthAndAlignmentDrawsThePortableBytes) {
    std::uniform_int_distribution<int64_t> fraction(0, 65535);
    // Left columns near the left edge (at and past it), in the middle at
    // every alignment of a window, and near the right edge (at and past it).
    screens.fill(random);
    std::vector<int64_t> columns = {-41, -17, -8, -1, 0, 1, 2, 3};
    for (int64_t x = 100; x < 117; x++) columns.push_back(x);
    for (int64_t x = 270; x < 330; x++) columns.push_back(x);
    for (bool fogged : {false, true})
        for (bool inRange : {true, false})
            for (int64_t width = 0; width <= 40; width++)
                for (int64_t x : columns) {
                    Raster R{};
                    randomAttributes(R, inRange);
                    R.leftX = x * 65536 + fraction(random);
                    R.rightX = (x + width) * 65536 + fraction(random);
                    screens.fill(random, 137, 138);
                    ASSERT_TRUE(sameSpans(R, fogged, 1, 137, screens))
                        << "width " << width << " at column " << x << (fogged ? ", fogged" : "")
                        << (inRange ? "" : ", rows out of range");
                }
}

TEST_F(Spans, RowsOfChangingSpansDrawThePortableBytes) {
    // Whole halves: edges that cross, widen and narrow, run off either side
    // of the screen, over the first, the middle and the last rows.
    std::uniform_int_distribution<int64_t> column(-60 * 65536, 380 * 65536), slope(-6 * 65536, 6 * 65536);
    std::uniform_int_distribution<int64_t> row(0, 199);
    screens.fill(random);  // and then drawn over, half after half
    for (int n = 0; n < 400; n++) {
        Raster R{};
        randomAttributes(R, n % 3 != 0);
        R.leftX = column(random);
        R.rightX = R.leftX + column(random) / 4;
        R.leftSlope = slope(random);
        R.rightSlope = slope(random);
        const int64_t first = n % 5 == 0 ? 0 : row(random);
        const int64_t rows = n % 7 == 0 ? 200 - first : std::uniform_int_distribution<int64_t>(1, 200 - first)(random);
        ASSERT_TRUE(sameSpans(R, n % 2 == 0, rows, first, screens)) << "case " << n;
    }
}

TEST_F(Spans, TrianglesDrawTheSameWithEitherLoops) {
    // Through the set-up: small and large triangles, on and off the screen.
    std::uniform_int_distribution<int32_t> x(-80 * 65536, 400 * 65536), y(-60 * 65536, 260 * 65536);
    std::uniform_int_distribution<int32_t> size(1 * 65536, 40 * 65536), level(-4 * 65536, 140 * 65536);
    std::uniform_int_distribution<int> texel(0, 65535);
    uint8_t* const saved = screenBuffer;
    screens.fill(random);  // and then drawn over, triangle after triangle
    for (int n = 0; n < 2000; n++) {
        ScreenTriangle t{};
        const int32_t cx = x(random), cy = y(random), s = n % 2 ? size(random) : size(random) * 6;
        for (ScreenVertex& v : t.vertex) {
            v.x = cx + std::uniform_int_distribution<int32_t>(-s, s)(random);
            v.y = cy + std::uniform_int_distribution<int32_t>(-s, s)(random);
            v.u = static_cast<uint16_t>(texel(random)), v.v = static_cast<uint16_t>(texel(random));
            v.intensity = level(random), v.fog = level(random) / 2;
        }
        screenBuffer = screens.portable.data();
        useAvx2Spans(false);
        drawTriangle(t);
        screenBuffer = screens.avx2.data();
        useAvx2Spans(true);
        drawTriangle(t);
        useAvx2Spans(false);
        ASSERT_TRUE(screens.portable == screens.avx2) << "triangle " << n;
    }
    screenBuffer = saved;
}
