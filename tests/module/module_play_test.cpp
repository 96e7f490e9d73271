// The show's module played by the show's own engine, without a card: its
// length, its last published position and a quiet end before the script stops.
#include <gtest/gtest.h>

#include <vector>

#include "assets/show_module.h"
#include "music/card_hooks.h"
#include "music/player.h"
#include "music/song_length.h"

namespace {

class ShowModulePlay : public ::testing::Test {
protected:
    void SetUp() override {
        cardHooks = {[] { return true; }, [] {},
                     [](uint16_t, uint16_t, uint32_t, const uint8_t*, uint32_t, uint32_t) { return true; }};
        ASSERT_TRUE(musicStart(showModule, showModuleSize, 0)) << musicError();
    }
    void TearDown() override { cardHooks = noCardHooks(); }
};

TEST_F(ShowModulePlay, PlaysTwentyEightOrdersAndEndsAt27_63) {
    EXPECT_EQ(player.channelCount, 14);
    const SongLength length = measureSong();
    EXPECT_EQ(length.end, SongEnd::endOfOrders);
    EXPECT_EQ(length.rows, 28u * 64u);
    EXPECT_NEAR(length.seconds(), 201.7, 0.2);  // 1792 rows of 6 ticks of 469 x 40 us
    EXPECT_EQ(songOrder.load(), 27);
    EXPECT_EQ(songRow.load(), 63);
}

// The script ends the show at 27,60. By then the looped tones (pads, lead and
// its echo), which would otherwise sound on, have faded to nothing.
TEST_F(ShowModulePlay, SustainedTonesAreSilentWhenTheScriptEnds) {
    const int sustained[] = {4, 5, 6, 7, 8};  // pad1, pad2, pad3, lead, echo
    for (int tick = 0; tick < 2000000 && !(songOrder.load() == 27 && songRow.load() == 59); ++tick) musicTick();
    ASSERT_EQ(songOrder.load(), 27);
    for (int c : sustained) EXPECT_EQ(channelState[c].volume, 0) << "channel " << c;
}

}  // namespace
