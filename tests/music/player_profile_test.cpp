// The player profile's engine differences, each from a small module built by
// the recipe beside it, against figures on which openmpt123 and xmp agree.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(PlayerProfileTest, VolumeSlidesAsSt3) {
    // A note at volume 32 with D at speed 4, per tick: openmpt123 and xmp slide
    // D0F and DF0 on every tick, the first included, take DFF as a fine slide
    // up and D12 (both nibbles set) as a slide down by 2. K and L never take
    // a normal slide's step on the first tick, as in ST3 (the corpus's
    // NoCombinedSlidesOnFirstTick modules check exactly that), but take D's
    // fine slides there, as ST3, openmpt123 and xmp do.
    struct Case {
        int command, parameter;
        std::vector<int> player, show;
    };
    const Case cases[] = {
        {4, 0x0F, {17, 2, 0, 0}, {17, 2, 0, 0}},
        {4, 0xF0, {47, 62, 64, 64}, {47, 62, 64, 64}},
        {4, 0xFF, {47, 47, 47, 47}, {17, 17, 17, 17}},
        {4, 0x12, {32, 30, 28, 26}, {32, 32, 32, 32}},
        {4, 0x1F, {33, 33, 33, 33}, {33, 33, 33, 33}},
        {4, 0xF1, {31, 31, 31, 31}, {31, 31, 31, 31}},
        {11, 0x0F, {32, 17, 2, 0}, {17, 2, 0, 0}},
        {11, 0xF2, {30, 30, 30, 30}, {32, 32, 32, 32}},
        {12, 0x3F, {35, 35, 35, 35}, {32, 32, 32, 32}},
        {12, 0x12, {32, 30, 28, 26}, {32, 32, 32, 32}},
    };
    for (const Case& c : cases) {
        TestModule m;
        m.speed = 4;
        m.patterns[0] = {noteCell(0, 0, 0x40, c.command, c.parameter, 32)};
        ASSERT_TRUE(start(m, 0, playerProfile));
        EXPECT_EQ(trace(4).volume, c.player) << "player " << c.command << " " << std::hex << c.parameter;
        // The show, from the note's tick, the fourth (its slides take their
        // first step there). L's note on a channel with nothing sounding does
        // not start in the show: it waits for a slide from period 0.
        ASSERT_TRUE(start(m, 0, showProfile));
        const TickTrace t = trace(12);
        constexpr int noteTick = 3;
        if (c.command == 12)
            EXPECT_TRUE(t.keyOnTicks.empty());
        else
            EXPECT_EQ(t.keyOnTicks, std::vector<int>{noteTick}) << "show " << c.command;
        const auto from = t.volume.begin() + noteTick;
        EXPECT_EQ(std::vector<int>(from, from + 4), c.show) << "show " << c.command << " " << std::hex << c.parameter;
    }
}

TEST_F(PlayerProfileTest, FastSlidesFromTheHeader) {
    // D02 on a note at volume 32, speed 4: with the header's fast-slides flag,
    // or in a file saved by ST3.00, openmpt123 and xmp slide on the first tick
    // too (30, 28, 26, 24); otherwise from the second (32, 30, 28, 26).
    struct Case {
        uint16_t flags, version;
        std::vector<int> volume;
    };
    for (const Case& c : {Case{0, 0x1320, {32, 30, 28, 26}}, Case{0x40, 0x1320, {30, 28, 26, 24}},
                          Case{0, 0x1300, {30, 28, 26, 24}}}) {
        TestModule m;
        m.speed = 4;
        m.songFlags = c.flags;
        m.trackerVersion = c.version;
        m.patterns[0] = {noteCell(0, 0, 0x40, 4, 0x02, 32)};
        ASSERT_TRUE(start(m, 0, playerProfile));
        EXPECT_EQ(trace(4).volume, c.volume) << std::hex << c.flags << " " << c.version;
    }
}

// Channel 0's period after each of `ticks` ticks.
std::vector<uint32_t> periods(int ticks) {
    std::vector<uint32_t> p;
    for (int i = 0; i < ticks; ++i) {
        musicTick();
        p.push_back(channelState[0].period);
    }
    return p;
}

TEST_F(PlayerProfileTest, PortaUpStopsTheVoiceAtPeriodZero) {
    // C-4 (ST3 period 1712) at speed 4 with FD5 (852 a tick) and FD6 (856):
    // openmpt123 and xmp sound 1712, 860 and 8 and stop on the fourth tick for
    // FD5, and stop on the third for FD6, where the period reaches 0.
    struct Case {
        int parameter;
        size_t silentFrom;
    };
    for (Case c : {Case{0xD5, 3}, Case{0xD6, 2}}) {
        TestModule m;
        m.speed = 4;
        m.patterns[0] = {noteCell(0, 0, 0x40, 6, c.parameter)};
        ASSERT_TRUE(start(m, 0, playerProfile));
        const std::vector<uint32_t> p = periods(4);
        for (size_t t = 0; t < p.size(); ++t) EXPECT_EQ(p[t] == 0, t >= c.silentFrom) << std::hex << c.parameter << " tick " << t;
        // The show keeps the pitch from its note on: the period stops at 1.
        ASSERT_TRUE(start(m, 0, showProfile));
        const std::vector<uint32_t> q = periods(12);
        const auto note = std::find_if(q.begin(), q.end(), [](uint32_t v) { return v != 0; });
        ASSERT_NE(note, q.end());
        EXPECT_EQ(std::count(note, q.end(), 0u), 0);
    }
}

TEST_F(PlayerProfileTest, AmigaLimitsKeepSlidesWithinTheAmigaRange) {
    // The header's Amiga limits: B-5 with F10 and C-3 with E10 keep their
    // pitch (openmpt123 and xmp play both notes unchanged through the slides);
    // without the flag the first rises past B-5 and the second falls below C-3.
    for (bool amiga : {true, false}) {
        TestModule m;
        m.songFlags = amiga ? 0x10 : 0;
        m.patterns[0] = {noteCell(0, 0, 0x5B, 6, 0x10), noteCell(4, 0, 0x30, 5, 0x10)};
        ASSERT_TRUE(start(m, 0, playerProfile));
        const std::vector<uint32_t> p = periods(30);
        EXPECT_EQ(p[5] == 452u * 4, amiga) << amiga << " " << p[5];  // row 0's last tick
        EXPECT_EQ(p[29] <= 3424u * 4, amiga) << amiga << " " << p[29];  // row 4's last tick
    }
}

TEST_F(PlayerProfileTest, AnInstrumentWithoutASampleKeepsTheVolume) {
    // Instruments: 1 a sample at volume 64, 2 a sample at volume 16, 3 an
    // empty slot (type 0) whose header says 64; the module has no instrument 9.
    // A note of 1 at volume 32, then on row 1 the instrument number alone, or
    // with a note under G: openmpt123 and xmp keep 32 for 3 and 9 and take 16
    // for 2 (G keeps the old sample but takes the new default volume).
    struct Case {
        int instrument, command;
        int player, show;  // volume on row 1
    };
    const Case cases[] = {{2, -1, 16, 16}, {3, -1, 32, 64}, {9, -1, 32, 64}, {2, 7, 16, 16}, {3, 7, 32, 64}};
    for (const Case& c : cases) {
        TestModule m;
        m.instruments = {TestInstrument{{128, 200, 60, 128}}, TestInstrument{{128, 200, 60, 128}},
                         TestInstrument{{}}};
        m.instruments[1].volume = 16;
        m.instruments[2].type = 0;
        m.patterns[0] = {noteCell(0, 0, 0x40, -1, 0, 32),
                         TestCell{1, 0, c.command == 7 ? 0x50 : -1, c.instrument, -1, c.command, 0x02}};
        for (const PlayerProfile* profile : {&playerProfile, &showProfile}) {
            ASSERT_TRUE(start(m, 0, *profile));
            runToRow(0, 1);
            ticks(1);
            EXPECT_EQ(channelState[0].volume, profile == &playerProfile ? c.player : c.show)
                << c.instrument << " " << c.command << (profile == &playerProfile ? " player" : " show");
        }
    }
}

TEST_F(PlayerProfileTest, APatternLoopWinsOverBreakAndJumpOnItsRowAndYieldsOnItsLastPass) {
    // SB0 on row 0; on row 1 SB2 with a break or jump in the other channel,
    // before or after it; then a pattern of 4 rows. openmpt123 plays rows 0-1
    // three times and then the break or jump: 10 rows, 1.2 s, in each case (and
    // the corpus's four *_breakjump modules to openmpt123's lengths; xmp
    // follows rules of its own per tracker there).
    struct Case {
        const char* name;
        TestCell first, second;  // row 1, channels 0 and 1
        int showRows;
    };
    const Case cases[] = {
        {"C00 before SB2", commandCell(1, 0, 3, 0x00), commandCell(1, 1, 19, 0xB2), 72},
        {"SB2 before B01", commandCell(1, 0, 19, 0xB2), commandCell(1, 1, 2, 0x01), 66},
        {"SB2 before C00", commandCell(1, 0, 19, 0xB2), commandCell(1, 1, 3, 0x00), 10},
    };
    for (const Case& c : cases) {
        TestModule m;
        m.orders = {0, 1, 255};
        m.patterns = {{noteCell(0, 0), commandCell(0, 1, 19, 0xB0), c.first, c.second}, {commandCell(3, 0, 3, 0)}};
        ASSERT_TRUE(start(m, 0, playerProfile)) << c.name;
        EXPECT_EQ(measureSong().rows, 10u) << c.name;
        // The show: C is ignored while the loop runs, its last pass included
        // (rows 2-63 follow), and a later B takes the loop's row into order 1,
        // where the still running loop makes it ignore the C on row 3.
        ASSERT_TRUE(start(m, 0, showProfile)) << c.name;
        EXPECT_EQ(measureSong().rows, uint64_t(c.showRows)) << c.name << " (show)";
    }
}

TEST_F(PlayerProfileTest, ANoteWithoutInstrumentStartsAtTheLastOffset) {
    // A sample loud for its first 256 samples, silent after. O01 on a note;
    // a note with its instrument; a bare note; O01 on a note; a bare note
    // with A04; a bare note. openmpt123 and xmp: silent, loud, loud, silent,
    // silent, silent, so the notes start at 256, 0, 0, 256, 256, 256.
    TestModule m;
    m.speed = 2;
    m.patterns[0] = {noteCell(0, 0, 0x40, 15, 0x01), noteCell(1, 0),
                     TestCell{2, 0, 0x40, 0},  noteCell(3, 0, 0x40, 15, 0x01),
                     TestCell{4, 0, 0x40, 0, -1, 1, 4}, TestCell{5, 0, 0x40, 0}};
    struct Case {
        const PlayerProfile* profile;
        std::vector<uint32_t> offsets;
    };
    for (const Case& c : {Case{&playerProfile, {256, 0, 0, 256, 256, 256}}, Case{&showProfile, {256, 0, 0, 256, 0, 0}}}) {
        ASSERT_TRUE(start(m, 0, *c.profile));
        std::vector<uint32_t> offsets;
        for (int i = 0; i < 16 && offsets.size() < 6; ++i) {
            musicTick();
            if (channelState[0].flags & keyOn) offsets.push_back(channelState[0].sampleOffset);
            for (ChannelState& ch : channelState) ch.flags = 0;
        }
        EXPECT_EQ(offsets, c.offsets) << (c.profile == &playerProfile ? "player" : "show");
    }
}

TEST_F(PlayerProfileTest, OneParameterMemoryPerChannelAsSt3) {
    // After a command with a parameter, D, E, F, I, J, K, L, Q, R and S with
    // parameter 0 take it. A note with H82, then D00 on row 1: openmpt123 and
    // xmp slide as D82 (down by 2 per tick); after QC4, S00 is SC4 (the note is
    // cut on tick 4). The show: D00 takes D's own memory (1 after a load) and
    // S00 does nothing.
    struct Case {
        int command, parameter;  // on row 0, with the note
        int zeroCommand;         // on row 1, parameter 0
        std::vector<int> player, show;  // volume on row 1's first 5 ticks
    };
    const Case cases[] = {
        {8, 0x82, 4, {64, 62, 60, 58, 56}, {63, 62, 61, 60, 59}},
        {17, 0xC4, 19, {64, 64, 64, 64, 0}, {64, 64, 64, 64, 64}},
    };
    for (const Case& c : cases) {
        TestModule m;
        m.patterns[0] = {noteCell(0, 0, 0x40, c.command, c.parameter), commandCell(1, 0, c.zeroCommand, 0)};
        for (const PlayerProfile* profile : {&playerProfile, &showProfile}) {
            const bool player = profile == &playerProfile;
            ASSERT_TRUE(start(m, 0, *profile));
            const TickTrace t = trace(30);
            ASSERT_FALSE(t.keyOnTicks.empty());
            const auto row1 = t.volume.begin() + t.keyOnTicks[0] + 6;
            EXPECT_EQ(std::vector<int>(row1, row1 + 5), player ? c.player : c.show)
                << c.command << (player ? " player" : " show");
        }
    }
}

TEST_F(PlayerProfileTest, NoteCutOnTheRowsTickX) {
    // A note with SC2, SC1, SC0 at speed 6: openmpt123 and xmp cut it on tick
    // 2, on tick 1, and never.
    struct Case {
        int parameter, cutTick;  // -1: never
    };
    for (Case c : {Case{0xC2, 2}, Case{0xC1, 1}, Case{0xC0, -1}}) {
        TestModule m;
        m.patterns[0] = {noteCell(0, 0, 0x40, 19, c.parameter)};
        ASSERT_TRUE(start(m, 0, playerProfile));
        const std::vector<int> volume = trace(6).volume;
        const auto cut = std::find(volume.begin(), volume.end(), 0);
        EXPECT_EQ(cut == volume.end() ? -1 : int(cut - volume.begin()), c.cutTick) << std::hex << c.parameter;
    }
}

TEST_F(PlayerProfileTest, VibratoMemoryAsSt3) {
    // H and U share one memory, nibble by nibble. The periods of H82 then H08
    // on the next row equal those of H82 then H88 (the speed of 0 keeps 8),
    // and U00 after H1F plays U1F: openmpt123 plays both pairs of channels of
    // the corpus's ParamMemory and VibratoTypeChange to silence (xmp too for
    // the first and for U). The show: H08 is a speed of 0, U00 takes U's own
    // memory (empty: no vibrato).
    auto periodsOf = [&](int first, int command2, int second, const PlayerProfile& profile) {
        TestModule m;
        m.patterns[0] = {noteCell(0, 0, 0x40, 8, first), commandCell(1, 0, command2, second)};
        EXPECT_TRUE(start(m, 0, profile));
        return periods(14);
    };
    for (const PlayerProfile* profile : {&playerProfile, &showProfile}) {
        const bool player = profile == &playerProfile;
        EXPECT_EQ(periodsOf(0x82, 8, 0x08, *profile) == periodsOf(0x82, 8, 0x88, *profile), player);
        EXPECT_EQ(periodsOf(0x1F, 21, 0x00, *profile) == periodsOf(0x1F, 21, 0x1F, *profile), player);
    }
}

TEST_F(PlayerProfileTest, ASongPlaysTheSameWhateverPlayedBefore) {
    // The same module twice in a row, with a vibrato whose position the first
    // run leaves part-way: the player plays the second run as the first; the
    // show carries the position over (as the PC's player did).
    TestModule m;
    m.patterns[0] = {noteCell(0, 0, 0x40, 8, 0x35), commandCell(1, 0, 8, 0)};
    for (const PlayerProfile* profile : {&playerProfile, &showProfile}) {
        ASSERT_TRUE(start(m, 0, *profile));
        const std::vector<uint32_t> first = periods(12);
        ASSERT_TRUE(start(m, 0, *profile));
        EXPECT_EQ(periods(12) == first, profile == &playerProfile);
    }
}
}  // namespace
