// stampRing: where the stamps go, their order, the pixel rule's view of the
// screen, and clipping at the edges.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/art.h"
#include "engine3d/math.h"
#include "text/stamp_ring.h"

namespace {

struct SineTable : public ::testing::Environment {
    void SetUp() override { buildSineTable(); }
};
const auto* const sineEnvironment = ::testing::AddGlobalTestEnvironment(new SineTable);

const Stamp disc{discStamp11, 11};
const Stamp lens{lensStamp9, 9};

// One stamp per angle step, top-left at (cx + mulSin(r, a), cy + (mulCos(r, a) * f >> 8)).
TEST(StampRing, PlacesOneStampPerAngleStep) {
    struct Call {
        int cx, cy, radius, factor, step;
    };
    const Call calls[] = {{170, 125, 40, 209, 16}, {170, 35, 25, 209, 16}, {141, 103, 56, 216, 8}, {141, 103, 0, 216, 8}};
    for (const Call& c : calls) {
        std::vector<std::pair<int, int>> seen;
        std::vector<uint8_t> screen(64000, 0);
        int stamps = 0;
        // A 1x1 stamp records each top-left as it is written, in order.
        const uint8_t one = 1;
        stampRing(c.cx, c.cy, c.radius, c.factor, c.step, Stamp{&one, 1}, screen.data(), [&](uint8_t v, int x, int y) {
            seen.push_back({x, y});
            ++stamps;
            return uint8_t(v + 1);
        });
        ASSERT_EQ(stamps, 4096 / c.step);
        for (int k = 0; k < stamps; ++k) {
            int a = k * c.step;
            EXPECT_EQ(seen[k].first, c.cx + mulSin(c.radius, a));
            EXPECT_EQ(seen[k].second, c.cy + ((mulCos(c.radius, a) * c.factor) >> 8));
        }
    }
}

// The subtitle's rule raises the ground (96) and the sky below 48 by 48,
// once: a pixel already at 144 or in 48..95 stays, however many stamps cover it.
TEST(StampRing, SubtitleRuleAddsFortyEightAtMostOnce) {
    std::vector<uint8_t> screen(64000, 96);
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 320; ++x) screen[y * 320 + x] = uint8_t((x + y) % 48);
    std::vector<uint8_t> before = screen;
    auto rule = [](uint8_t v, int, int) { return uint8_t(v == 96 || v < 48 ? v + 48 : v); };
    stampRing(170, 125, 40, 209, 16, disc, screen.data(), rule);
    std::vector<uint8_t> cover(64000, 0);
    stampRing(170, 125, 40, 209, 16, disc, cover.data(), [](uint8_t v, int, int) { return uint8_t(v + 1); });
    int multiply = 0;
    for (int i = 0; i < 64000; ++i) {
        multiply += cover[i] > 1;
        int expected = cover[i] ? before[i] + 48 : before[i];
        ASSERT_EQ(screen[i], expected) << i % 320 << "," << i / 320;
    }
    EXPECT_GT(multiply, 1000);  // the discs do overlap: the rule is what keeps it to one step
}

// The part title's rule paints by screen row: a disc across row 40 comes out
// in two colours, split exactly there.
TEST(StampRing, PartRuleSplitsAStampAtRowForty) {
    std::vector<uint8_t> screen(64000, 0);
    stampRing(170, 35, 25, 209, 16, disc, screen.data(), [](uint8_t, int, int y) { return uint8_t(y < 40 ? 51 : 70); });
    bool upper = false, lower = false;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t v = screen[y * 320 + x];
            if (v == 0) continue;
            ASSERT_EQ(v, y < 40 ? 51 : 70) << x << "," << y;
            upper |= y == 39, lower |= y == 40;
        }
    EXPECT_TRUE(upper && lower);
    // The stamp at angle 1024 (left = cx + 25, top = 35) straddles row 40 by
    // itself: its own rows 0..4 and 5..10.
    const int top = 35 + ((mulCos(25, 1024) * 209) >> 8);
    EXPECT_LT(top, 40);
    EXPECT_GT(top + 10, 40);
}

// Stamps partly off the screen are cut at the edges: nothing is written
// outside the 320x200 target, and inside it exactly the covered pixels are.
TEST(StampRing, ClipsAtTheEdges) {
    struct Call {
        int cx, cy;
        Stamp stamp;
    };
    const Call calls[] = {{5, 5, lens}, {314, 194, disc}, {-20, 100, disc}, {160, 210, lens}};
    for (const Call& c : calls) {
        std::vector<uint8_t> guarded(64000 + 2 * 640, 0xEE);
        uint8_t* screen = guarded.data() + 640;
        std::memset(screen, 0, 64000);
        stampRing(c.cx, c.cy, 30, 256, 64, c.stamp, screen, [](uint8_t, int, int) { return uint8_t(1); });
        for (int i = 0; i < 640; ++i) {
            ASSERT_EQ(guarded[i], 0xEE);
            ASSERT_EQ(guarded[640 + 64000 + i], 0xEE);
        }
        std::vector<uint8_t> expected(64000, 0);
        for (int a = 0; a < 4096; a += 64) {
            int left = c.cx + mulSin(30, a), top = c.cy + ((mulCos(30, a) * 256) >> 8);
            for (int r = 0; r < c.stamp.side; ++r)
                for (int k = 0; k < c.stamp.side; ++k) {
                    int x = left + k, y = top + r;
                    if (c.stamp.pixels[r * c.stamp.side + k] && x >= 0 && x < 320 && y >= 0 && y < 200) expected[y * 320 + x] = 1;
                }
        }
        EXPECT_EQ(std::vector<uint8_t>(screen, screen + 64000), expected) << c.cx << "," << c.cy;
        EXPECT_GT(std::count(expected.begin(), expected.end(), 1), 100);
    }
}

}  // namespace
