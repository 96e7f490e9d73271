// The player profile's engine differences, each from a small module built by
// the recipe beside it, against figures on which openmpt123 and xmp agree.
#include <gtest/gtest.h>

#include <vector>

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

TEST_F(PlayerProfileTest, PatternsReadToTheirLastRowWhateverTheirPackedLengthSays) {
    // A note on row 0 and A20 on row 63 of a pattern whose length field is 5
    // bytes short (it ends before row 62's end), then a pattern of 4 rows:
    // openmpt123 and xmp both play 63 rows of 6 ticks, 32 ticks, and 4 rows of
    // 32 ticks, 10.76 s. A reader bounded by the length loses row 63 and its
    // A20 (8.16 s).
    TestModule m;
    m.orders = {0, 1, 255};
    m.patterns = {{noteCell(0, 0), commandCell(63, 0, 1, 0x20)}, {commandCell(3, 0, 3, 0)}};
    std::vector<uint8_t> f = writeModule(m);
    const size_t at = size_t{uint16_t(f[0x60 + 3 + 2] | f[0x60 + 3 + 3] << 8)} * 16;  // pattern 0
    const int packed = f[at] | f[at + 1] << 8;
    f[at] = uint8_t(packed - 5);
    f[at + 1] = uint8_t((packed - 5) >> 8);
    for (const PlayerProfile* profile : {&playerProfile, &showProfile}) {
        const char* name = profile == &playerProfile ? "player" : "show";
        ASSERT_TRUE(musicStart(f.data(), f.size(), 0, *profile)) << name << ": " << musicError();
        EXPECT_NEAR(measureSong().units / 25000.0, 10.76, 0.021) << name;
    }
}

// Runs `ticks` ticks and returns, per tick (0 = the first), channel 0's
// volume and whether it (re)started its sample, clearing the flags as the
// driver would.
struct TickTrace {
    std::vector<int> volume;
    std::vector<int> keyOnTicks;
};
TickTrace trace(int ticks) {
    TickTrace t;
    for (int i = 0; i < ticks; ++i) {
        musicTick();
        t.volume.push_back(channelState[0].volume);
        if (channelState[0].flags & keyOn) t.keyOnTicks.push_back(i);
        for (ChannelState& c : channelState) c.flags = 0;
    }
    return t;
}

TEST_F(PlayerProfileTest, NotesSoundOnTheRowsFirstTickAndEffectsStartOnTheNext) {
    // A note with volume 40 and D08: openmpt123 and xmp play 40 on the note's
    // tick, then 32, 24 ... (ST3 slides on the ticks after the first).
    TestModule m;
    m.patterns[0] = {{0, 0, 0x40, 1, 40, 4, 0x08}};
    ASSERT_TRUE(start(m, 0, playerProfile));
    TickTrace t = trace(6);
    EXPECT_EQ(t.keyOnTicks, std::vector<int>{0}) << "the song's first tick plays the first row";
    EXPECT_EQ(t.volume, (std::vector<int>{40, 32, 24, 16, 8, 0}));
    // The show: the first tick is the advance, the note comes on the next, and
    // its slide has already taken a step there.
    ASSERT_TRUE(start(m, 0, showProfile));
    t = trace(7);
    ASSERT_FALSE(t.keyOnTicks.empty());
    EXPECT_EQ(t.volume[t.keyOnTicks[0]], 32);
}

TEST_F(PlayerProfileTest, RetriggerCountsFromTheNoteAcrossRows) {
    // A note with Q04, then Q04 on the next two rows, at speed 6 and tempo 125
    // (20 ms ticks): openmpt123 and xmp retrigger at +80, +160, +240, +320 ms.
    TestModule m;
    m.patterns[0] = {{0, 0, 0x40, 1, -1, 17, 0x04}, {1, 0, -1, 0, -1, 17, 0x04}, {2, 0, -1, 0, -1, 17, 0x04}};
    struct Case {
        const PlayerProfile* profile;
        const char* name;
        std::vector<int> retriggers;  // ticks after the note
    };
    for (const Case& c : {Case{&playerProfile, "player", {4, 8, 12, 16}}, Case{&showProfile, "show", {4, 10, 16}}}) {
        ASSERT_TRUE(start(m, 0, *c.profile)) << c.name;
        const TickTrace t = trace(30);
        ASSERT_FALSE(t.keyOnTicks.empty()) << c.name;
        std::vector<int> after;
        for (size_t i = 1; i < t.keyOnTicks.size(); ++i) after.push_back(t.keyOnTicks[i] - t.keyOnTicks[0]);
        EXPECT_EQ(after, c.retriggers) << c.name;
    }
}
}  // namespace
