#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/art.h"
#include "engine3d/rasteriser.h"
#include "precalculated.h"
#include "scenes/tile_tables.h"
#include "shell/memory.h"

namespace {
bool on64K(const void* p) { return reinterpret_cast<uintptr_t>(p) % 65536 == 0; }

// Entries 1 and 17 share a colour; the others are far apart.
std::vector<uint8_t> twinPalette() {
    std::vector<uint8_t> p(768, 0);
    for (int i = 0; i < 256; ++i) p[i * 3] = static_cast<uint8_t>(i % 64), p[i * 3 + 1] = static_cast<uint8_t>(i / 64 * 20);
    p[1 * 3 + 0] = p[17 * 3 + 0] = 50, p[1 * 3 + 1] = p[17 * 3 + 1] = 50, p[1 * 3 + 2] = p[17 * 3 + 2] = 50;
    return p;
}
}

TEST(Upscale2x, EqualNeighboursGiveTheFirstEntryOfTheirColour) {
    const std::vector<uint8_t> palette = twinPalette();
    std::vector<uint8_t> source(4 * 4, 17), out(8 * 8);
    {
        const HighPoolScope temporary;
        upscale2x(source.data(), 4, 4, palette.data(), out.data());
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            // Source pixels keep 17; every interpolated one is entry 1, the first of that colour.
            EXPECT_EQ(out[y * 8 + x], (x % 2 == 0 && y % 2 == 0) || (x % 2 == 0 && y == 7) ? 17 : 1) << x << "," << y;
}

TEST(Upscale2x, RowEndsMeetTheNextRowAndTheLastPixelMeetsTheFirst) {
    // Grey levels: entry i is (i, i, i) for i < 64, so a mean of two entries is the entry between.
    std::vector<uint8_t> palette(768, 0);
    for (int i = 0; i < 64; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = static_cast<uint8_t>(i);
    const uint8_t source[4] = {10, 20, 30, 40};  // 2x2
    uint8_t out[16];
    {
        const HighPoolScope temporary;
        upscale2x(source, 2, 2, palette.data(), out);
    }
    EXPECT_EQ(out[0 * 4 + 3], 25);  // row 0's last pixel (20) with row 1's first (30)
    EXPECT_EQ(out[2 * 4 + 3], 25);  // the image's last pixel (40) with its first (10)
    EXPECT_EQ(out[1 * 4 + 0], 20);  // between rows: (10 + 30) / 2
    EXPECT_EQ(std::memcmp(out + 3 * 4, out + 2 * 4, 4), 0);  // the last row repeats the one above
}

TEST(TileTextures, RepeatTwoByTwoAndSitOn64KBoundaries) {
    precalculateOnce();
    for (const uint8_t* texture : {tileTexture, tileTextureAlt}) {
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(on64K(texture));
        for (int v = 0; v < 128; ++v)
            for (int u = 0; u < 128; ++u) {
                const uint8_t t = texture[v * 256 + u];
                ASSERT_EQ(texture[v * 256 + u + 128], t) << u << "," << v;
                ASSERT_EQ(texture[(v + 128) * 256 + u], t) << u << "," << v;
                ASSERT_EQ(texture[(v + 128) * 256 + u + 128], t) << u << "," << v;
            }
    }
    EXPECT_EQ(tileTextureAlt - tileTexture, 2 * 65536);
}

// The first tilePalette entry with the colour of entry c.
static uint8_t firstOfColour(uint8_t c) {
    int i = 0;
    while (std::memcmp(tilePalette + i * 3, tilePalette + c * 3, 3) != 0) ++i;
    return static_cast<uint8_t>(i);
}

TEST(TileTextures, FlatAreasTakeTheFirstEntryOfTheirColour) {
    precalculateOnce();
    ASSERT_EQ(std::memcmp(tilePalette + 3, tilePalette + 17 * 3, 3), 0) << "entry 17 repeats entry 1";
    int flat = 0, highlightPairs = 0;
    for (int y = 0; y + 1 < tileSize; ++y)
        for (int x = 0; x + 1 < tileSize; ++x) {
            const uint8_t* t = tileImage + y * tileSize + x;
            const uint8_t* first = tileTexture + 2 * y * 256 + 2 * x;
            const uint8_t* alt = tileTextureAlt + 2 * y * 256 + 2 * x;
            if (t[0] == 1 && t[1] == 1) {
                // The highlight in the second ramp: 17 kept, 1 between (white areas mix the two).
                ++highlightPairs;
                EXPECT_EQ(alt[0], 17);
                EXPECT_EQ(alt[1], 1);
                EXPECT_EQ(alt[2], 17);
            }
            if (t[0] != t[1] || t[0] != t[tileSize] || t[0] != t[tileSize + 1]) continue;
            ++flat;
            const uint8_t v = t[0], w = static_cast<uint8_t>(v + 16);
            EXPECT_EQ(first[0], v);
            EXPECT_EQ(alt[0], w);
            for (int at : {1, 256, 257}) {
                EXPECT_EQ(first[at], firstOfColour(v)) << x << "," << y;
                EXPECT_EQ(alt[at], firstOfColour(w)) << x << "," << y;
            }
        }
    EXPECT_GT(flat, 100);
    EXPECT_GT(highlightPairs, 0) << "the tile has a highlight two pixels wide";
    // The embedded tile is left as it was.
    for (unsigned long i = 0; i < tileImageSize; ++i) ASSERT_LT(tileImage[i], 16);
}

TEST(ShadeTable, RowZeroIsBlackAndRow64IsEachColourItself) {
    precalculateOnce();
    EXPECT_TRUE(on64K(shadeTable));
    const uint8_t black[3] = {0, 0, 0};
    const uint8_t nearBlack = referenceNearest(black, palette3D, 240);
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(shadeTable[c], nearBlack) << c;
        EXPECT_EQ(shadeTable[64 * 256 + c], referenceNearest(tilePalette + c * 3, palette3D, 240)) << c;
    }
    // Row 127 adds 62 to every component, capped at 63.
    for (int c = 0; c < 256; ++c) {
        uint8_t rgb[3];
        for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(std::min(tilePalette[c * 3 + k] + 62, 63));
        EXPECT_EQ(shadeTable[127 * 256 + c], referenceNearest(rgb, palette3D, 240)) << c;
    }
}

TEST(FogTables, ChooseOnlyTableColoursAndEndInTheFog) {
    precalculateOnce();
    EXPECT_EQ(fogTable, greyFogTable) << "the grey fog is the engine's FogTable after start-up";
    const struct {
        const uint8_t* table;
        uint8_t fog;
    } cases[] = {{greyFogTable, 20}, {blackFogTable, 0}};
    for (const auto& k : cases) {
        ASSERT_NE(k.table, nullptr);
        EXPECT_TRUE(on64K(k.table));
        for (int i = 0; i < 128 * 256; ++i) ASSERT_LT(k.table[i], 240) << i;
        // Row 127 weighs the colour 0 and the fog 255 of 256: the same entry for every colour.
        const uint8_t fogRgb[3] = {uint8_t(k.fog * 255 / 256), uint8_t(k.fog * 255 / 256), uint8_t(k.fog * 255 / 256)};
        for (int c = 0; c < 256; ++c) ASSERT_EQ(k.table[127 * 256 + c], referenceNearest(fogRgb, palette3D, 240)) << c;
        // Row 0 is each colour almost unchanged: (c * 254 + fog) div 256.
        for (int c = 0; c < 240; c += 17) {
            uint8_t rgb[3];
            for (int j = 0; j < 3; ++j) rgb[j] = static_cast<uint8_t>((palette3D[c * 3 + j] * 254 + k.fog) / 256);
            EXPECT_EQ(k.table[c], referenceNearest(rgb, palette3D, 240)) << c;
        }
    }
}
