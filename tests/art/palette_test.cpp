// The embedded palettes: component ranges, the tile ramps, how well the 3D
// palette serves the shade and fog tables, and the entries each card draws
// its words and shapes with.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "assets/art.h"

namespace {

struct Named {
    const char* name;
    const unsigned char* palette;
};
const Named palettes[] = {
    {"tilePalette", tilePalette},         {"palette3D", palette3D},         {"chapterPalette", chapterPalette},
    {"subtitlePalette", subtitlePalette}, {"originPalette", originPalette}, {"partPalette", partPalette},
    {"slidePalette0", slidePalette0},     {"slidePalette1", slidePalette1}, {"slidePalette2", slidePalette2},
    {"closingPalette", closingPalette},
};

// The colour search's distance: the sum of squared component differences.
int distance(const uint8_t* a, const uint8_t* b) {
    int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return dr * dr + dg * dg + db * db;
}

// The search the tables are built with: the first exact match, else the last
// of the equally near among the first `count` entries.
int nearest(const uint8_t* rgb, const unsigned char* palette, int count) {
    int best = 0, bestD = 1 << 30;
    for (int i = 0; i < count; ++i) {
        int d = distance(rgb, palette + 3 * i);
        if (d == 0) return i;
        if (d <= bestD) bestD = d, best = i;
    }
    return best;
}

double luma(const unsigned char* p, int i) { return 0.30 * p[3 * i] + 0.55 * p[3 * i + 1] + 0.15 * p[3 * i + 2]; }

// The contrast ratio of two entries as the WCAG defines it, for 6-bit
// components shown as 8-bit ones (v * 255 / 63).
double contrast(const unsigned char* p, int a, int b) {
    auto relative = [&](int i) {
        double sum = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int k = 0; k < 3; ++k) {
            double c = p[3 * i + k] / 63.0;
            sum += weights[k] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    double la = relative(a), lb = relative(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Palettes, ComponentsAreSixBit) {
    for (const Named& n : palettes)
        for (int i = 0; i < 768; ++i) ASSERT_LE(n.palette[i], 63) << n.name << " byte " << i;
}

// Two light-to-dark ramps sharing their white highlight; entry 17 repeats entry 1.
TEST(Palettes, TilePaletteIsTwoRampsFromOneHighlight) {
    EXPECT_EQ(0, std::memcmp(tilePalette + 3 * 17, tilePalette + 3 * 1, 3));
    for (int ramp : {0, 16})
        for (int i = ramp + 2; i <= ramp + 15; ++i) EXPECT_LT(luma(tilePalette, i), luma(tilePalette, i - 1)) << i;
}

// Enlarging the tile mixes neighbouring colours and looks the mix up among
// all 256 entries: the results must stay in the ramp the tile is shown in
// (the shared white may come out as entry 1 or 17, the same colour).
TEST(Palettes, EnlargedTileStaysInsideItsRamp) {
    for (int add : {0, 16}) {
        std::set<int> results;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                int here = tileImage[y * 64 + x] + add;
                int right = tileImage[y * 64 + (x + 1) % 64] + add, below = tileImage[((y + 1) % 64) * 64 + x] + add;
                for (int other : {right, below}) {
                    uint8_t mix[3];
                    for (int k = 0; k < 3; ++k) mix[k] = uint8_t((tilePalette[3 * here + k] + tilePalette[3 * other + k]) / 2);
                    results.insert(nearest(mix, tilePalette, 256));
                }
            }
        for (int r : results) EXPECT_TRUE((r >= add + 1 && r <= add + 15) || r == 1 || r == 17) << "ramp " << add << " gave " << r;
    }
}

// Every colour the ShadeTable and the two FogTables ask for has a close entry
// among 0..239. Reports the largest and the mean distance over all requests.
TEST(Palettes, Palette3DCoversTheShadeAndFogTables) {
    std::map<uint32_t, int> cache;  // request -> distance to its nearest entry
    auto cost = [&](int r, int g, int b) {
        uint32_t key = uint32_t(r | g << 8 | b << 16);
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
        uint8_t rgb[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
        int d = distance(rgb, palette3D + 3 * nearest(rgb, palette3D, 240));
        cache.emplace(key, d);
        return d;
    };
    struct Tally {
        long requests = 0, sum = 0;
        int worst = 0;
        void add(int d) { ++requests, sum += d, worst = std::max(worst, d); }
    } shade, grey, black;
    for (int c = 0; c < 256; ++c) {
        const unsigned char* t = tilePalette + 3 * c;
        for (int L = 0; L < 64; ++L) shade.add(cost(t[0] * 4 * L / 256, t[1] * 4 * L / 256, t[2] * 4 * L / 256));
        for (int L = 0; L < 64; ++L) {
            int up = 63 * 4 * L / 256;
            shade.add(cost(std::min(63, t[0] + up), std::min(63, t[1] + up), std::min(63, t[2] + up)));
        }
    }
    for (Tally* table : {&grey, &black}) {
        int fog = table == &grey ? 20 : 0;
        for (int row = 0; row < 128; ++row) {
            int b = 2 * row + 1, a = 255 - b;
            for (int c = 0; c < 256; ++c) {
                const unsigned char* p = palette3D + 3 * c;
                table->add(cost((p[0] * a + fog * b) / 256, (p[1] * a + fog * b) / 256, (p[2] * a + fog * b) / 256));
            }
        }
    }
    long requests = shade.requests + grey.requests + black.requests, sum = shade.sum + grey.sum + black.sum;
    int worst = std::max({shade.worst, grey.worst, black.worst});
    std::printf("palette3D coverage (squared 6-bit distance): shade max %d mean %.3f; grey fog max %d mean %.3f; "
                "black fog max %d mean %.3f; all %ld requests max %d mean %.3f\n",
                shade.worst, double(shade.sum) / shade.requests, grey.worst, double(grey.sum) / grey.requests, black.worst,
                double(black.sum) / black.requests, requests, worst, double(sum) / requests);
    RecordProperty("max_distance", worst);
    RecordProperty("mean_distance_x1000", int(1000 * sum / requests));
    EXPECT_LE(worst, 16);  // no request further than 4 steps of one component
    EXPECT_LE(double(sum) / requests, 2.0);
    // The scenes' background colours are exact: black and the fog grey.
    const uint8_t blackRgb[3] = {0, 0, 0}, greyRgb[3] = {20, 20, 20};
    EXPECT_EQ(cost(0, 0, 0), 0);
    EXPECT_EQ(distance(palette3D + 3 * nearest(greyRgb, palette3D, 240), greyRgb), 0);
    EXPECT_EQ(distance(palette3D + 3 * nearest(blackRgb, palette3D, 240), blackRgb), 0);
}

// The closing dissolve darkens every entry step by step and looks the result
// up in the same palette: each step must find a close colour, or the card
// would flicker through wrong hues on its way to black.
TEST(Palettes, ClosingPaletteDarkensSmoothly) {
    EXPECT_EQ(closingPalette[0] | closingPalette[1] | closingPalette[2], 0);
    int worst = 0;
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 256; ++c) {
            int g = 254 - 2 * r;
            uint8_t rgb[3];
            for (int k = 0; k < 3; ++k) rgb[k] = uint8_t(closingPalette[3 * c + k] * g >> 8);
            worst = std::max(worst, distance(rgb, closingPalette + 3 * nearest(rgb, closingPalette, 256)));
        }
    EXPECT_LE(worst, 12);
}

// Words and flat shapes must stand out from what they are drawn over:
// (palette, ink entry, ground entry) with a clear difference in brightness.
TEST(Palettes, CardInksStandOutFromTheirGrounds) {
    struct Pair {
        const char* what;
        const unsigned char* palette;
        int ink, ground;
    };
    const Pair pairs[] = {
        {"chapter list on the frame", chapterPalette, 97, 96},
        {"chapter list on the sky", chapterPalette, 97, 1},
        {"chapter emblem on its ghost", chapterPalette, 255, 98},
        {"subtitle words on the ground", subtitlePalette, 31, 96},
        {"subtitle words on the lit ring", subtitlePalette, 31, 144},
        {"origin title on the band", originPalette, 0, 254},
        {"origin 'ori' on the band", originPalette, 242, 254},
        {"origin words on the reflection's sky", originPalette, 243, 0},
        {"part words on the side bars", partPalette, 240, 0},
        {"part words on the dim picture", partPalette, 240, 20},
        {"part words on the lit picture", partPalette, 240, 45},
        {"part ring on the backdrop strip", partPalette, 51, 81},
        {"closing 'all' on the ground", closingPalette, 242, 241},
        {"closing 'beauty' on the ground", closingPalette, 46, 241},
        {"closing 'beauty' on the outer ring", closingPalette, 46, 248},
        {"closing 'destroy' on its box", closingPalette, 245, 244},
        {"closing wordmark on the ground", closingPalette, 47, 241},
        {"closing caption on the ground", closingPalette, 48, 241},
        {"slide 0 figure on its shadow", slidePalette0, 240, 64},
        {"slide 1 figure on its shadow", slidePalette1, 240, 64},
        {"slide 2 figure on its shadow", slidePalette2, 240, 64},
    };
    for (const Pair& p : pairs) EXPECT_GE(std::abs(luma(p.palette, p.ink) - luma(p.palette, p.ground)), 15.0) << p.what;
    // "part" crosses the bump-lit picture where its values stay below 53
    // (entries up to 54): there the words keep at least 4.5:1.
    for (int i = 0; i <= 54; ++i) EXPECT_GE(contrast(partPalette, 240, i), 4.5) << "part words on entry " << i;
}

// The origin card shows the opening snapshot through entries 0..238 as a
// dawn-toned reflection: the landscape's brightness must stay spread over the
// whole ramp, the highlights keeping their steps rather than clipping to one
// colour, brighter 3D colours must stay brighter, and the words written over
// the reflection must stay readable on its brightest patches.
TEST(Palettes, OriginPaletteSpreadsTheLandscapesBrightness) {
    std::map<std::array<uint8_t, 3>, int> uses;
    std::set<std::array<uint8_t, 3>> highlights;
    std::vector<int> byBrightness(239);
    for (int i = 0; i < 239; ++i) {
        std::array<uint8_t, 3> c = {originPalette[3 * i], originPalette[3 * i + 1], originPalette[3 * i + 2]};
        ++uses[c];
        byBrightness[i] = i;
    }
    std::sort(byBrightness.begin(), byBrightness.end(), [](int a, int b) { return luma(palette3D, a) < luma(palette3D, b); });
    for (int k = 239 * 3 / 4; k < 239; ++k) {
        int i = byBrightness[k];
        highlights.insert({originPalette[3 * i], originPalette[3 * i + 1], originPalette[3 * i + 2]});
    }
    int mostUsed = 0;
    for (const auto& [colour, n] : uses) mostUsed = std::max(mostUsed, n);
    RecordProperty("distinct_colours", int(uses.size()));
    EXPECT_GE(uses.size(), 120u);
    EXPECT_LE(mostUsed, 8);
    EXPECT_GE(highlights.size(), 40u);  // of the 60 brightest entries
    // The brightest climbs well above the sky, yet the pale words (243) stand
    // out at least 4.5:1 in luminance even there.
    EXPECT_GE(luma(originPalette, byBrightness.back()), 24.0);
    for (int i = 0; i < 239; ++i) {
        EXPECT_GE(luma(originPalette, 243) - luma(originPalette, i), 15.0) << i;
        EXPECT_GE(contrast(originPalette, 243, i), 4.5) << i;
    }
    for (int a = 0; a < 239; ++a)
        for (int b = 0; b < 239; ++b)
            if (luma(palette3D, a) >= luma(palette3D, b) + 6) {
                ASSERT_GT(luma(originPalette, a), luma(originPalette, b)) << a << " " << b;
            }
}

// Slides: the relief ramp 0..63 climbs from the black letterbox, the shadow
// is darker than the middle of the relief, and entry 240 already holds the
// figure's own colour (allocImageColour writes the same there).
TEST(Palettes, SlidePalettesFitTheirComposition) {
    const unsigned char* slidePalettes[] = {slidePalette0, slidePalette1, slidePalette2};
    const unsigned char* images[] = {slideImage0, slideImage1, slideImage2};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const unsigned char* p = slidePalettes[s];
        EXPECT_EQ(p[0] | p[1] | p[2], 0);
        for (int i = 1; i < 64; ++i) EXPECT_GE(luma(p, i), luma(p, i - 1));
        EXPECT_LT(luma(p, 64), luma(p, 32));
        for (int i = 67; i <= 110; ++i) EXPECT_GE(luma(p, i), luma(p, i - 1));
        EXPECT_EQ(0, std::memcmp(p + 3 * 240, images[s] + 4, 3));
    }
}

}  // namespace
