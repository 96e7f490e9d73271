// The show's own module under the show's profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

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

// --from draws the pictures and mixes the sound again from the music row
// before its position. That needs the rows published one after the other (no
// break or jump past one) and each for longer than the two frames a 3D
// picture takes from drawing to screen.
TEST_F(ShowModuleTest, PublishesEveryRowInTurnEachForMoreThanTwoFrames) {
    ASSERT_TRUE(musicStart(showModule, showModuleSize, 0)) << musicError();
    constexpr uint64_t twoFrames = 2ull * 800 * 449 * 25000 / 25175000 + 1;  // in 40 us units, rounded up
    uint64_t now = 0, rowStarted = 0, shortest = UINT64_MAX;
    long last = -1, rows = 0;
    for (int tick = 0; tick < 20000 && player.playing; ++tick) {
        now += player.tickLength;  // the card's timer runs the tick this long after the last
        musicTick();
        if (songOrder.load() == 0xFFFF) continue;
        const long at = songOrder.load() * 64L + songRow.load();
        if (at == last) continue;
        ASSERT_EQ(last + 1, at) << "order " << at / 64 << ", row " << at % 64;
        if (last >= 0) shortest = std::min(shortest, now - rowStarted);
        last = at, rowStarted = now, ++rows;
    }
    EXPECT_EQ(28 * 64, rows);
    EXPECT_GE(shortest, twoFrames);
}

}  // namespace
