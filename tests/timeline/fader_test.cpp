#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/vga.h"
#include "timeline/fader.h"
#include "timeline/show_loop.h"

namespace {
// Runs frames of the fader and records, per frame, whether it wrote the DAC and
// what entry 0's red component and entry 255's red component became.
struct Written {
    bool wrote;
    uint8_t first;
    uint8_t last;
};

class Fader : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 768; ++i) fadePalette[i] = 63;
        fadeSpeed = 2;
        fadeEntryCount = 256;
        fadeSuspended = 0;
        fadeMode = 0;
    }
    void TearDown() override {
        std::memset(fadePalette, 0, sizeof fadePalette);
        fadeSpeed = 2;
        fadeEntryCount = 256;
        fadeSuspended = 0;
    }
    // A DAC entry's red that no fade writes, to see whether a frame wrote at all.
    static constexpr uint8_t untouched = 17;
    std::vector<Written> run(int frames) {
        std::vector<Written> out;
        for (int i = 0; i < frames; ++i) {
            dacSetWriteIndex(0);
            dacWriteComponent(untouched);
            dacSetWriteIndex(255);
            dacWriteComponent(untouched);
            fadeFrame();
            const uint8_t* dac = dacPalette();
            out.push_back({dac[0] != untouched || dac[765] != untouched, dac[0], dac[765]});
        }
        return out;
    }
};
}

TEST_F(Fader, InFromBlackAtSpeed2EndsOn62AndThenWritesNothing) {
    fadeInFromBlack();
    auto w = run(130);
    EXPECT_TRUE(w[0].wrote);
    EXPECT_EQ(0, w[0].first);              // black first
    EXPECT_EQ((63 * 2) >> 8, w[1].first);  // level 2
    EXPECT_EQ((63 * 254) >> 8, w[127].first);
    EXPECT_EQ(62, w[127].first);  // the last palette written is level 254's
    EXPECT_FALSE(w[128].wrote);   // 256 reached: the unchanged palette is not written
    EXPECT_FALSE(w[129].wrote);
    EXPECT_EQ(256, fadeLevel);
}

TEST_F(Fader, LastLevelWrittenPerSpeed) {
    struct Case {
        int speed;
        int lastLevel;
    };
    for (Case c : {Case{1, 255}, Case{2, 254}, Case{4, 252}}) {
        fadeSpeed = c.speed;
        fadeInFromBlack();
        auto w = run(256 / c.speed + 3);
        int lastWrite = 0;
        for (size_t i = 0; i < w.size(); ++i)
            if (w[i].wrote) lastWrite = static_cast<int>(i);
        EXPECT_EQ(256 / c.speed - 1, lastWrite) << "speed " << c.speed;
        EXPECT_EQ((63 * c.lastLevel) >> 8, w[lastWrite].first) << "speed " << c.speed;
    }
}

TEST_F(Fader, FadeOutFollowsTheLastFadeInsColour) {
    fadeInFromWhite();
    auto in = run(129);
    EXPECT_EQ(63, in[0].first);  // white first
    fadeOut();
    auto out = run(130);
    EXPECT_EQ(63, out[0].first);  // the unchanged palette first
    EXPECT_EQ(1, fadeMode);
    // Level 2 in white mode: (63*2 + 63*253) >> 8.
    EXPECT_EQ((63 * 2 + 63 * 253) >> 8, out[126].first);
    // The first frame's write set the endpoint flag, so level 0 writes nothing:
    // the last palette written is level 2's.
    EXPECT_FALSE(out[128].wrote);

    fadeOutToBlack();
    auto black = run(130);
    EXPECT_EQ(0, fadeMode);
    EXPECT_EQ(0, black[127].first);  // level 2 of 63 in black mode
    EXPECT_FALSE(black[128].wrote);
}

TEST_F(Fader, With240EntriesTheImageColoursAreLeftAlone) {
    fadeEntryCount = 240;
    fadeInFromBlack();
    for (const Written& w : run(130)) EXPECT_EQ(untouched, w.last);
}

TEST_F(Fader, Level256WithoutACommandWritesThePaletteOnceThenKeepsStepping) {
    fadeInFromBlack();
    run(130);
    fadeStep = -1;
    fadeLevel = 256;
    fadeEndpointDone = 0;
    auto w = run(2);
    EXPECT_TRUE(w[0].wrote);
    EXPECT_EQ(63, w[0].first);
    EXPECT_EQ((63 * 254) >> 8, w[1].first);
}

TEST_F(Fader, SuspendedStopsTheSoftClockToo) {
    softClock = {1, 5, 2};
    fadeSuspended = 1;
    auto w = run(3);
    EXPECT_FALSE(w[0].wrote);
    EXPECT_EQ(5, softClock.row);
    fadeSuspended = 0;
    run(1);
    EXPECT_EQ(6, softClock.row);
    EXPECT_EQ(6, softClock.framesLeft);
}
