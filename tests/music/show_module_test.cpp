// The show's own module under the show's profile.
#include <gtest/gtest.h>

#include "assets/show_module.h"
#include "music/song_length.h"
#include "music_harness.h"

namespace {

using ShowModuleTest = MusicTest;

TEST_F(ShowModuleTest, PlaysFourteenChannelsToOrderTwentySevenRowSixtyThreeAndFallsSilent) {
    // Twice, as start-up does: the second load gives the same result as one.
    ASSERT_TRUE(musicStart(showModule, showModuleSize, 0)) << musicError();
    ASSERT_TRUE(musicStart(showModule, showModuleSize, 0)) << musicError();
    EXPECT_EQ(player.channelCount, 14);
    EXPECT_EQ(player.tickLength, 469);  // tempo 133
    EXPECT_EQ(RecordingCard::frees, 2);
    const SongLength length = measureSong();
    EXPECT_EQ(length.end, SongEnd::endOfOrders);
    EXPECT_EQ(songOrder.load(), 27);
    EXPECT_EQ(songRow.load(), 63);
    for (int c = 0; c < 14; c++) {
        EXPECT_EQ(channelState[c].frequency, 0u) << c;
        EXPECT_EQ(channelState[c].volume, 0) << c;
    }
    musicTick();
    EXPECT_EQ(player.tickLength, idleTickLength);
}

}  // namespace
