// The player profile's engine differences, each from a small module built by
// the recipe beside it, against figures on which openmpt123 and xmp agree.
#include <gtest/gtest.h>

#include "music/song_length.h"
#include "music_harness.h"

namespace {
class PlayerProfileTest : public MusicTest {};

TEST_F(PlayerProfileTest, SpeedSetBelowTheCounterEndsTheRowAtOnce) {
    // Speed 6, A01 on row 4, A06 on row 8, C00 on row 12, slides on a second
    // channel: openmpt123 and xmp both play 58 ticks, 1.16 s.
    TestModule m;
    m.patterns[0] = {{0, 0, 0x40, 1}, {4, 0, -1, 0, -1, 1, 1}, {8, 0, -1, 0, -1, 1, 6}, {12, 0, -1, 0, -1, 3, 0},
                     {2, 1, 0x40, 1, -1, 4, 0x01}, {6, 1, -1, 0, -1, 4, 0x00}};
    struct Case {
        const PlayerProfile* profile;
        const char* name;
        double seconds;
    };
    for (Case c : {Case{&playerProfile, "player", 1.16}, Case{&showProfile, "show", 1.16 + 255 * 0.02}}) {
        ASSERT_TRUE(start(m, 0, *c.profile)) << c.name;
        const SongLength length = measureSong();
        EXPECT_NEAR(length.units / 25000.0, c.seconds, 0.021) << c.name;
    }
}
}  // namespace
