#include <gtest/gtest.h>

#include "shell/colour_cache.h"
#include "shell/memory.h"

namespace {
struct ColourCache : testing::Test {
    uint8_t palette[768] = {};
    void SetUp() override {
        initColourCache();
        markScratch();
        resetColourCache();
        for (int i = 0; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = 63;
    }
    void TearDown() override { releaseScratch(); }
    void set(int i, uint8_t r, uint8_t g, uint8_t b) {
        palette[i * 3] = r;
        palette[i * 3 + 1] = g;
        palette[i * 3 + 2] = b;
    }
    uint8_t ask(uint8_t r, uint8_t g, uint8_t b, uint32_t count = 256) {
        const uint8_t rgb[3] = {r, g, b};
        return nearestColour(rgb, palette, count);
    }
};
}

TEST_F(ColourCache, FirstExactMatchButLastOfTheEquallyNear) {
    set(3, 10, 10, 10);
    set(7, 10, 10, 10);
    EXPECT_EQ(3, ask(10, 10, 10));
    EXPECT_EQ(7, ask(11, 10, 10));  // distance 1 from both: the later wins
}

TEST_F(ColourCache, CountLimitsTheChoice) {
    set(250, 0, 0, 0);
    set(100, 5, 5, 5);
    EXPECT_EQ(100, ask(0, 0, 0, 240));
    resetColourCache();
    EXPECT_EQ(250, ask(0, 0, 0, 256));
}

TEST_F(ColourCache, AnswersComeFromTheCacheUntilItIsReset) {
    set(1, 20, 30, 40);
    EXPECT_EQ(1, ask(20, 30, 40));
    set(1, 63, 63, 63);
    set(2, 20, 30, 40);
    EXPECT_EQ(1, ask(20, 30, 40));  // the cache does not know the palette changed
    resetColourCache();
    EXPECT_EQ(2, ask(20, 30, 40));
    // Keys that share a bucket (equal low 5 bits) stay apart.
    set(9, 52, 30, 40);
    EXPECT_EQ(9, ask(52, 30, 40));
    EXPECT_EQ(2, ask(20, 30, 40));
}
