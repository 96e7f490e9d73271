#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "precalculated.h"
#include "scenes/backdrop.h"
#include "shell/memory.h"

TEST(Backdrop, ExpandBitsTakesTheHighBitFirst) {
    const uint8_t bits[2] = {0x81, 0x40};
    uint8_t out[16];
    expandBits(bits, 16, 9, out);
    const uint8_t expected[16] = {9, 0, 0, 0, 0, 0, 0, 9, 0, 9, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, expected, 16), 0);
}

TEST(Backdrop, ALoneBitSoftensIntoASpotOf7And3And1) {
    constexpr int W = 16, H = 16;
    uint8_t bits[W * H / 8] = {};
    bits[(8 * W + 8) / 8] = 0x80 >> (8 % 8);  // pixel (8, 8)
    uint8_t q[W * H];
    softenBitmap(bits, W, H, q);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int dx = std::abs(x - 8), dy = std::abs(y - 8);
            int expected = 1;  // the blur's minimum
            if (dx == 0 && dy == 0) expected = 7;               // 31 * 4 / 16
            else if (dx + dy == 1) expected = 3;                // 31 * 2 / 16
            else if (dx == 1 && dy == 1) expected = 1;          // 31 / 16
            if (x == 0 || y == 0 || x == W - 1 || y == H - 1) expected = 0;  // the border
            EXPECT_EQ(q[y * W + x], expected) << x << "," << y;
        }
}

TEST(Backdrop, BlurReadsNothingBeforeTheImageAndMirrorsItsEdgeRows) {
    constexpr int W = 8, H = 8;
    std::vector<uint8_t> source(W * H, 16), out(W * H);
    for (int x = 0; x < W; ++x) source[(H - 1) * W + x] = 32;  // only the last row's first pixel is read
    blur3x3(source.data(), out.data(), W, H);
    // Row 1's first pixel misses its up-left neighbour, which reads as 0: (256 - 16) / 16.
    EXPECT_EQ(out[W], 15);
    EXPECT_EQ(out[W + 1], 16);
    // Row H-3's last pixel reaches the first pixel of row H-1 (32) diagonally: (256 + 16) / 16.
    EXPECT_EQ(out[(H - 2) * W - 1], 17);
    EXPECT_EQ(std::memcmp(&out[0], &out[W], W), 0);
    EXPECT_EQ(std::memcmp(&out[(H - 2) * W], &out[(H - 3) * W], W), 0);
    EXPECT_EQ(std::memcmp(&out[(H - 1) * W], &out[(H - 4) * W], W), 0);
}

TEST(Backdrop, EnlargementTakesThePixelRightOfTheWindow) {
    std::vector<uint8_t> source(64000, 0), out(64000);
    for (int y = 50; y < 150; ++y) source[y * 320 + 210] = 100;  // just right of the window
    enlarge2x(source.data(), out.data());
    EXPECT_EQ(out[0 * 320 + 319], 50);
    EXPECT_EQ(out[1 * 320 + 319], 50);
    EXPECT_EQ(out[199 * 320 + 319], 50);
    EXPECT_EQ(out[0 * 320 + 318], 0);
}

TEST(Backdrop, ImageRowsMirrorAndEveryPixelIsLit) {
    precalculateOnce();
    ASSERT_NE(backdropImage, nullptr);
    const uint8_t* b = backdropImage;
    EXPECT_EQ(std::memcmp(b, b + 320, 320), 0);
    EXPECT_EQ(std::memcmp(b + 198 * 320, b + 197 * 320, 320), 0);
    EXPECT_EQ(std::memcmp(b + 199 * 320, b + 196 * 320, 320), 0);
    int high = 0;
    for (int i = 0; i < 64000; ++i) {
        ASSERT_GE(b[i], 1) << i;
        ASSERT_LE(b[i], 45) << i;
        high = std::max<int>(high, b[i]);
    }
    EXPECT_GT(high, 20) << "the picture's shapes stand out";
}

TEST(RadialGlow, SinglePrecisionProfileTipsTwoHalfwayValuesUp) {
    precalculateOnce();
    ASSERT_NE(radialGlow600, nullptr);
    const uint8_t* g = radialGlow600;
    // Row 299 lies one pixel off the centre row, so column c has distance isqrt((300-c)^2 + 1).
    EXPECT_EQ(g[299 * 600 + 250], 53);  // profile(50); the exact halfway value 52.5 would give 52
    EXPECT_EQ(g[299 * 600 + 50], 11);   // profile(250); 10.5 would give 10
    EXPECT_EQ(g[299 * 600 + 299], 63);  // the centre pixels: distance 1
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[299 * 600 + 0], 0);  // distance 300
    for (int r = 0; r < 300; r += 7)
        for (int c = 0; c < 300; c += 5) {
            const uint8_t v = g[r * 600 + c];
            ASSERT_EQ(g[r * 600 + 599 - c], v);
            ASSERT_EQ(g[(599 - r) * 600 + c], v);
            ASSERT_EQ(g[(599 - r) * 600 + 599 - c], v);
        }
}
