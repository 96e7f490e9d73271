// The precalculated textures, colour tables and backdrop, byte for byte against
// plain references written straight from their rules: no colour cache, no
// shared helpers, one pixel at a time. The frame table only says that a frame
// changed; these say whether the tables behind it are still right, so a changed
// rounding, window or row bound cannot be written into frames.txt unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "assets/art.h"
#include "engine3d/rasteriser.h"
#include "precalculated.h"
#include "scenes/backdrop.h"
#include "scenes/tile_tables.h"

namespace {
using Image = std::vector<uint8_t>;

uint8_t meanNearest(const uint8_t* palette, uint8_t a, uint8_t b) {
    uint8_t rgb[3];
    for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>((palette[a * 3 + k] + palette[b * 3 + k]) / 2);
    return referenceNearest(rgb, palette, 256);
}

// A 64x64 tile enlarged to 128x128 and repeated 2x2 into a 256x256 texture.
Image referenceTexture(const uint8_t* tile) {
    Image big(128 * 128), texture(256 * 256);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int i = y * 64 + x;
            const uint8_t right = tile[i + 1 < 64 * 64 ? i + 1 : 0];  // row ends meet the next row
            big[2 * y * 128 + 2 * x] = tile[i];
            big[2 * y * 128 + 2 * x + 1] = meanNearest(tilePalette, tile[i], right);
        }
    for (int y = 0; y < 63; ++y)
        for (int x = 0; x < 128; ++x)
            big[(2 * y + 1) * 128 + x] = meanNearest(tilePalette, big[2 * y * 128 + x], big[(2 * y + 2) * 128 + x]);
    std::copy_n(&big[126 * 128], 128, &big[127 * 128]);
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) texture[v * 256 + u] = big[(v % 128) * 128 + u % 128];
    return texture;
}

Image bitsTo(uint8_t value) {
    Image out(64000);
    for (int i = 0; i < 64000; ++i) out[i] = (backdropBitmap[i / 8] >> (7 - i % 8)) & 1 ? value : 0;
    return out;
}

// Weights 4 / 2 / 1 over rows 1..197, neighbours in the linear array, then the edge rows copied.
Image referenceBlur(const Image& s) {
    auto at = [&](int i) { return i < 0 ? 0 : s[i]; };
    Image out(64000);
    for (int i = 320; i < 198 * 320; ++i) {
        const int sum = 4 * at(i) + 2 * (at(i - 1) + at(i + 1) + at(i - 320) + at(i + 320)) + at(i - 321) +
                        at(i - 319) + at(i + 319) + at(i + 321);
        out[i] = static_cast<uint8_t>(std::max(sum / 16, 1));
    }
    std::copy_n(&out[1 * 320], 320, &out[0]);
    std::copy_n(&out[197 * 320], 320, &out[198 * 320]);
    std::copy_n(&out[196 * 320], 320, &out[199 * 320]);
    return out;
}

Image referenceBackdrop() {
    Image q = referenceBlur(bitsTo(31));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (y == 0 || y == 199 || x == 0 || x == 319) q[y * 320 + x] = 0;
    Image p(64000);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            const int s = (50 + y) * 320 + 50 + x;
            p[2 * y * 320 + 2 * x] = q[s];
            p[2 * y * 320 + 2 * x + 1] = static_cast<uint8_t>((q[s] + q[s + 1]) / 2);
        }
    for (int y = 1; y <= 197; y += 2)
        for (int x = 0; x < 320; ++x) p[y * 320 + x] = static_cast<uint8_t>((p[(y - 1) * 320 + x] + p[(y + 1) * 320 + x]) / 2);
    std::copy_n(&p[198 * 320], 320, &p[199 * 320]);
    Image r = bitsTo(14);
    for (int i = 0; i < 64000; ++i) r[i] = static_cast<uint8_t>(r[i] + p[i]);
    return referenceBlur(r);
}

int differences(const uint8_t* got, const Image& expected) {
    int n = 0;
    for (size_t i = 0; i < expected.size(); ++i) n += got[i] != expected[i];
    return n;
}
}

TEST(PrecalculationReference, TexturesAreTheTileEnlargedAndRepeated) {
    precalculateOnce();
    Image secondRamp(tileImage, tileImage + 64 * 64);
    for (uint8_t& t : secondRamp) t = static_cast<uint8_t>(t + 16);
    EXPECT_EQ(differences(tileTexture, referenceTexture(tileImage)), 0);
    EXPECT_EQ(differences(tileTextureAlt, referenceTexture(secondRamp.data())), 0);
}

TEST(PrecalculationReference, EveryRowOfTheShadeAndFogTables) {
    precalculateOnce();
    Image shade(128 * 256);
    for (int level = 0; level < 64; ++level)
        for (int c = 0; c < 256; ++c) {
            uint8_t dark[3], light[3];
            for (int k = 0; k < 3; ++k) {
                dark[k] = static_cast<uint8_t>(tilePalette[c * 3 + k] * 4 * level / 256);
                light[k] = static_cast<uint8_t>(std::min(tilePalette[c * 3 + k] + 63 * 4 * level / 256, 63));
            }
            shade[level * 256 + c] = referenceNearest(dark, palette3D, 240);
            shade[(64 + level) * 256 + c] = referenceNearest(light, palette3D, 240);
        }
    EXPECT_EQ(differences(shadeTable, shade), 0);

    for (const auto& [table, fog] : {std::pair{greyFogTable, 20}, std::pair{blackFogTable, 0}}) {
        Image expected(128 * 256);
        for (int row = 0; row < 128; ++row)
            for (int c = 0; c < 256; ++c) {
                uint8_t rgb[3];
                for (int k = 0; k < 3; ++k)
                    rgb[k] = static_cast<uint8_t>((palette3D[c * 3 + k] * (254 - 2 * row) + fog * (2 * row + 1)) / 256);
                expected[row * 256 + c] = referenceNearest(rgb, palette3D, 240);
            }
        EXPECT_EQ(differences(table, expected), 0) << "fog " << fog;
    }
}

TEST(PrecalculationReference, BackdropIsTheBlurredSumOfTheSharpAndEnlargedSoftLayers) {
    precalculateOnce();
    EXPECT_EQ(differences(backdropImage, referenceBackdrop()), 0);
}
