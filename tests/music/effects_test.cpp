// The effect commands: set-ups, per-tick routines, memories, and the
// row-advance restores.
#include <gtest/gtest.h>

#include <cmath>

#include "music/song_length.h"
#include "music/tables.h"
#include "music_harness.h"

namespace {

using EffectsTest = MusicTest;

// Starts a module whose row 0 holds `cells`, and runs to that row's first tick.
struct RowZero : MusicTest {
    void play(std::vector<TestCell> cells, const PlayerProfile& profile = showProfile) {
        TestModule m;
        m.patterns[0] = std::move(cells);
        ASSERT_TRUE(start(m, 0, profile));
        runToRow(0, 0);
    }
    // The channel's volume on the row's first tick and after each of the next four.
    std::vector<int> volumesOfRow(int ch) {
        std::vector<int> v{channelState[ch].volume};
        for (int i = 0; i < 4; i++) {
            musicTick();
            v.push_back(channelState[ch].volume);
        }
        return v;
    }
    std::vector<uint32_t> periodsOfRow(int ch) {
        std::vector<uint32_t> v{channelState[ch].period};
        for (int i = 0; i < 4; i++) {
            musicTick();
            v.push_back(channelState[ch].period);
        }
        return v;
    }
};

using V = std::vector<int>;
using P = std::vector<uint32_t>;

TEST_F(RowZero, VolumeSlides) {
    struct Case {
        int parameter, start;
        V volumes;  // counters 1..5
    } cases[] = {
        {0x00, 40, {39, 38, 37, 36, 35}},  // D00 after a load: the memory starts at 1
        {0x23, 40, {40, 40, 40, 40, 40}},  // both nibbles, neither 15: nothing
        {0xF0, 10, {25, 40, 55, 64, 64}},  // DF0: up by 15 a tick, clamped
        {0x0F, 40, {25, 10, 0, 0, 0}},     // D0F: down by 15 a tick
        {0xFF, 40, {25, 25, 25, 25, 25}},  // DFF: fine down by 15 once
        {0x3F, 40, {43, 43, 43, 43, 43}},  // fine up
        {0xF2, 40, {38, 38, 38, 38, 38}},  // fine down
    };
    for (const Case& c : cases) {
        play({noteCell(0, 0, 0x40, cmdD, c.parameter, c.start)});
        EXPECT_EQ(volumesOfRow(0), c.volumes) << std::hex << c.parameter;
    }
}

TEST_F(RowZero, PortamentoUpAndDown) {
    const uint32_t c4 = 6847;  // the period of C-4 at 8363
    struct Case {
        int command, parameter;
        P periods;
    } cases[] = {
        {cmdE, 0x00, {c4 + 16, c4 + 32, c4 + 48, c4 + 64, c4 + 80}},  // memory starts at 1
        {cmdF, 0x00, {c4 - 16, c4 - 32, c4 - 48, c4 - 64, c4 - 80}},
        {cmdE, 0xF0, {c4, c4, c4, c4, c4}},
        {cmdE, 0xE0, {c4, c4, c4, c4, c4}},
        {cmdE, 0xF2, {c4 + 32, c4 + 32, c4 + 32, c4 + 32, c4 + 32}},
        {cmdE, 0xE2, {c4 + 8, c4 + 8, c4 + 8, c4 + 8, c4 + 8}},
        {cmdF, 0xF2, {c4 - 32, c4 - 32, c4 - 32, c4 - 32, c4 - 32}},
        {cmdF, 0xFF, {c4 - 240, c4 - 240, c4 - 240, c4 - 240, c4 - 240}},
        {cmdF, 0xDF, {c4 - 3568, 1, 1, 1, 1}},  // never below 1
    };
    for (const Case& c : cases) {
        play({noteCell(0, 0, 0x40, c.command, c.parameter)});
        EXPECT_EQ(periodsOfRow(0), c.periods) << c.command << " " << std::hex << c.parameter;
    }
}

TEST_F(EffectsTest, PortaMemoryIsSharedAndParametersAreRemembered) {
    TestModule m;
    m.patterns[0] = {noteCell(0, 0, 0x40, cmdE, 0x03), commandCell(1, 0, cmdF, 0x00)};
    ASSERT_TRUE(start(m));
    runToRow(0, 1);
    const uint32_t before = channelState[0].period;
    musicTick();
    EXPECT_EQ(channelState[0].period, before - 48);  // F00 took E03's 3
}

TEST_F(EffectsTest, TonePortamentoSlidesToTheNoteWithoutRestartingIt) {
    TestModule m;
    m.patterns[0] = {noteCell(0, 0, 0x40), noteCell(1, 0, 0x41, cmdG, 0x08),
                     noteCell(2, 0, 254, cmdG, 0x00)};
    ASSERT_TRUE(start(m));
    runToRow(0, 1);
    EXPECT_EQ(takeFlags(0) & keyOn, 0);
    const uint32_t c4 = 6847, cs4 = 103413 / 16;  // C#-4 = 6463
    EXPECT_EQ(channelState[0].period, c4 - 128);
    ticks(2);
    EXPECT_EQ(channelState[0].period, c4 - 3 * 128);
    ticks(2);
    EXPECT_EQ(channelState[0].period, cs4);  // stopped at the target
    EXPECT_EQ(channelState[0].portaTarget, 0u);
    runToRow(0, 2);  // a cut note as the target: nothing slides, the old pitch stays
    ticks(4);
    EXPECT_EQ(channelState[0].period, cs4);
}

TEST_F(EffectsTest, TonePortamentoLandingExactlyOnItsTargetKeepsItForTheNextTick) {
    // Speed 4: three steps of 128 take C-4 (6847) exactly to C#-4 (6463) on the
    // row's last tick, so the target is still held; a plain D-4 (6100) follows
    // and a G00 without a note slides back up to C#-4.
    TestModule m;
    m.speed = 4;
    m.patterns[0] = {noteCell(0, 0, 0x40), noteCell(1, 0, 0x41, cmdG, 0x08), noteCell(2, 0, 0x42),
                     commandCell(3, 0, cmdG, 0x00)};
    ASSERT_TRUE(start(m));
    runToRow(0, 2);
    EXPECT_EQ(channelState[0].period, 6100u);
    EXPECT_EQ(channelState[0].portaTarget, 6463u);
    runToRow(0, 3);
    EXPECT_EQ(channelState[0].period, 6228u);
    EXPECT_EQ(afterEachTick(2, [] { return channelState[0].period; }), (P{6356, 6463}));
    EXPECT_EQ(channelState[0].portaTarget, 0u);
}

// G with a note on a channel with nothing sounding (old period 0): the show
// keeps the note waiting, key-on cleared, and slides up from period 0 (speed
// 8: 128 a tick) towards it, unheard; the player starts the note at once.
TEST_F(EffectsTest, TonePortamentoWithNothingSoundingWaitsInTheShowAndPlaysInThePlayer) {
    TestModule m;
    m.patterns[0] = {noteCell(0, 0, 0x40, cmdG, 0x08)};
    ASSERT_TRUE(start(m));
    runToRow(0, 0);
    EXPECT_EQ(takeFlags(0) & keyOn, 0);
    EXPECT_EQ(channelState[0].portaTarget, 6847u);
    EXPECT_EQ(channelState[0].period, 128u);
    ASSERT_TRUE(start(m, 0, playerProfile));
    runToRow(0, 0);
    EXPECT_NE(takeFlags(0) & keyOn, 0);
    EXPECT_EQ(channelState[0].period, 6848u);  // the exact period, 6847.8, rounded
    EXPECT_EQ(channelState[0].portaTarget, 0u);
}

TEST_F(RowZero, RetriggerRestartsTheSample) {
    struct Case {
        int parameter;
        std::vector<bool> keyOns;  // counters 1..5
        V volumes;
    } cases[] = {
        {0x01, {true, true, true, true, true}, {40, 40, 40, 40, 40}},  // note, then every tick
        {0x00, {true, false, false, false, false}, {40, 40, 40, 40, 40}},
        {0x92, {true, false, true, false, true}, {40, 40, 41, 41, 42}},
        {0x72, {true, false, true, false, true}, {40, 40, 20, 20, 10}},
    };
    for (const Case& c : cases) {
        channelState[0].retrigMemory = 0;  // as after a load... the memory is not reset by one
        play({noteCell(0, 0, 0x40, cmdQ, c.parameter, 40)});
        std::vector<bool> keys{(takeFlags(0) & keyOn) != 0};
        V vols{channelState[0].volume};
        for (int i = 0; i < 4; i++) {
            musicTick();
            keys.push_back((takeFlags(0) & keyOn) != 0);
            vols.push_back(channelState[0].volume);
        }
        EXPECT_EQ(keys, c.keyOns) << std::hex << c.parameter;
        EXPECT_EQ(vols, c.volumes) << std::hex << c.parameter;
    }
}

TEST(RetrigVolume, TheSixteenChanges) {
    const int expect[16] = {40, 39, 38, 36, 32, 24, 26, 20, 40, 41, 42, 44, 48, 56, 60, 64};
    for (int x = 0; x < 16; x++) EXPECT_EQ(retrigVolume(x, 40), expect[x]) << x;
    EXPECT_EQ(retrigVolume(5, 3), 0);
    EXPECT_EQ(retrigVolume(13, 60), 64);
}

TEST_F(RowZero, TremorEndingSilentGetsItsVolumeBack) {
    // The counter is not part of the start state: it carries over from before.
    channelState[0].tremorCounter = 2;
    play({noteCell(0, 0, 0x40, cmdI, 0x14, 40)});  // on for 1 tick, off for 4
    EXPECT_EQ(volumesOfRow(0), (V{40, 40, 0, 0, 0}));
    musicTick();  // the row advance: the saved volume comes back
    EXPECT_EQ(channelState[0].volume, 40);
    EXPECT_EQ(channelState[0].tremorSilent, 1);  // the phase carries over
    EXPECT_EQ(channelState[0].tremorCounter, 2);
}

TEST_F(RowZero, ArpeggioCyclesThroughTheThreeNotes) {
    channelState[0].arpeggioPhase = 0;
    play({noteCell(0, 0, 0x40, cmdJ, 0x37)});
    const uint32_t base = 8363;
    std::vector<uint32_t> f{channelState[0].frequency};
    for (int i = 0; i < 4; i++) {
        musicTick();
        f.push_back(channelState[0].frequency);
    }
    const uint32_t up7 = uint32_t(uint64_t{base} * 98193 >> 16), up3 = uint32_t(uint64_t{base} * 77936 >> 16);
    EXPECT_EQ(f, (std::vector<uint32_t>{base, up7, up3, base, up7}));
    musicTick();  // the row advance gives back the note's own frequency
    EXPECT_EQ(channelState[0].frequency, base);
}

TEST_F(RowZero, NoteCutSilencesOnItsTick) {
    for (int y : {0, 1, 3}) {
        play({noteCell(0, 0, 0x40, cmdS, 0xC0 | y, 50)});
        V expect(5, 50);
        for (int i = y; i < 5; i++) expect[i] = 0;
        EXPECT_EQ(volumesOfRow(0), expect) << y;
    }
}

TEST_F(RowZero, PanCommands) {
    struct Case {
        int command, parameter, pan;
    } cases[] = {
        {cmdX, 0x80, 64}, {cmdX, 0xA4, 32}, {cmdX, 0x81, 0}, {cmdX, 0x00, 0}, {cmdX, 0x40, 32},
        {cmdX, 0xFF, 63}, {cmdS, 0x80, 0},  {cmdS, 0x8F, 64}, {cmdS, 0x87, 29}, {cmdS, 0x88, 35},
    };
    for (const Case& c : cases) {
        play({commandCell(0, 0, c.command, c.parameter)});
        EXPECT_EQ(channelState[0].pan, c.pan) << c.command << " " << std::hex << c.parameter;
        EXPECT_NE(channelState[0].flags & panChanged, 0);
    }
}

TEST_F(RowZero, GlobalVolumeScalesTheOutputAndIsClamped) {
    struct Case {
        int parameter, output;
    } cases[] = {{32, 20}, {64, 40}, {0, 0}, {200, 64}};
    for (const Case& c : cases) {
        play({noteCell(0, 0, 0x40, -1, 0, 40), commandCell(0, 1, cmdV, c.parameter)});
        EXPECT_EQ(channelState[0].outputVolume, c.output) << c.parameter;
    }
}

TEST_F(RowZero, FinetuneRetunesTheCurrentNoteOnly) {
    play({noteCell(0, 0, 0x40, cmdS, 0x20), noteCell(0, 1, 254, cmdS, 0x2F), commandCell(0, 2, cmdS, 0x2F)});
    EXPECT_EQ(channelState[0].period, 6847u * 8363 / 7895);
    EXPECT_EQ(channelState[1].period, 0u);  // a cut note: nothing to tune
    EXPECT_EQ(channelState[2].period, 0u);  // no note at all
}

TEST_F(RowZero, SampleOffsetRestartsWithOrWithoutANote) {
    play({noteCell(0, 0, 0x40, cmdO, 0x12), commandCell(0, 1, cmdO, 0x00)});
    EXPECT_EQ(channelState[0].sampleOffset, 0x1200u);
    EXPECT_NE(channelState[1].flags & keyOn, 0);
}

TEST_F(EffectsTest, VibratoModulatesByWaveformAndTheRowAdvanceRestoresThePeriod) {
    // C-4 (period 6847) with speed 8, depth 4: the waveform advances an eighth
    // of a turn a tick. H swings the period by depth x 32 at the waveform's peak
    // (128 here), U by a quarter of that (32); the sine's eighth-turn value is
    // 0.7071, so H gives 90 and U 22 there (rounded down).
    struct Case {
        int command, waveform;
        P periods;  // on the note's tick and the four ticks after it
    } cases[] = {
        {cmdH, 0, {6847, 6937, 6975, 6937, 6847}},  // sine
        {cmdU, 0, {6847, 6869, 6879, 6869, 6847}},  // sine, fine
        {cmdH, 1, {6975, 6943, 6911, 6879, 6847}},  // ramp down
        {cmdH, 2, {6975, 6975, 6975, 6975, 6719}},  // square
        {cmdH, 3, {6847, 6937, 6975, 6937, 6847}},  // 3 (random) plays as the sine
    };
    for (const Case& c : cases) {
        TestModule m;
        // The waveform is set a row ahead; without a vibrato there it stays.
        m.patterns[0] = {commandCell(0, 0, cmdS, 0x30 | c.waveform), noteCell(1, 0, 0x40, c.command, 0x84)};
        channelState[0].vibratoPosition = 0;
        ASSERT_TRUE(start(m));
        runToRow(0, 1);
        P periods{channelState[0].period};
        for (int i = 0; i < 4; i++) {
            musicTick();
            periods.push_back(channelState[0].period);
        }
        EXPECT_EQ(periods, c.periods) << c.command << " waveform " << c.waveform;
        musicTick();
        EXPECT_EQ(channelState[0].period, 6847u);
        EXPECT_EQ(channelState[0].savedPeriod, 0u);
        EXPECT_EQ(channelState[0].vibratoWaveform, 0);  // reset with the restore (bit 3 clear)
    }
}

TEST_F(RowZero, TremoloAtVolumeZeroLeavesItsLastVolume) {
    channelState[0].tremoloPosition = 0;
    play({noteCell(0, 0, 0x40, cmdR, 0x48, 0)});
    ticks(4);
    const int last = channelState[0].volume;
    EXPECT_EQ(last, (3784 * 8) >> 11);
    musicTick();  // the saved volume was 0: nothing is restored
    EXPECT_EQ(channelState[0].volume, last);
}

TEST_F(RowZero, TremoloSwingsAroundTheSavedVolume) {
    channelState[0].tremoloPosition = 0;
    play({noteCell(0, 0, 0x40, cmdR, 0x88, 32)});
    V v{channelState[0].volume};
    for (int i = 0; i < 4; i++) {
        musicTick();
        v.push_back(channelState[0].volume);
    }
    // Position += 16 a tick; sine * 8 >> 11.
    EXPECT_EQ(v, (V{32 + 11, 32 + 16, 32 + 11, 32, 32 - 12}));
    musicTick();
    EXPECT_EQ(channelState[0].volume, 32);
}

TEST_F(EffectsTest, PatternLoopPlaysThreeTimesAndIgnoresBreaksWhileRunning) {
    TestModule m;
    m.orders = {0, 1, 255};
    m.patterns = {{commandCell(0, 0, cmdS, 0xB0), commandCell(2, 0, cmdS, 0xB2), commandCell(2, 1, cmdC, 0x00)},
                  {}};
    ASSERT_TRUE(start(m));
    std::vector<int> rows;
    for (int i = 0; i < 200 && rows.size() < 10; i++) {
        musicTick();
        if (player.rowAdvanced) rows.push_back(player.orderIndex * 100 + player.row);
    }
    // The break on the SB2 row acts only once the loop has run out.
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2, 100}));
}

TEST_F(EffectsTest, PatternDelayRepeatsItsRowXTimes) {
    struct Case {
        const char* name;
        std::vector<TestCell> cells;
        uint64_t showRows, playerRows;
    } cases[] = {
        {"SE2", {noteCell(1, 0, 0x40, cmdS, 0xE2)}, 64 + 2, 64 + 2},
        // Every SEx of the row sets the count, so the last channel's counts;
        // ST3 keeps the first.
        {"SE2 then SE4", {commandCell(1, 0, cmdS, 0xE2), commandCell(1, 1, cmdS, 0xE4)}, 64 + 4, 64 + 2},
        {"SE3 then SE0", {commandCell(1, 0, cmdS, 0xE3), commandCell(1, 1, cmdS, 0xE0)}, 64, 64 + 3},
    };
    for (const Case& c : cases) {
        TestModule m;
        m.patterns[0] = c.cells;
        ASSERT_TRUE(start(m));
        const SongLength length = measureSong();
        EXPECT_EQ(length.end, SongEnd::endOfOrders) << c.name;
        EXPECT_EQ(length.rows, c.showRows) << c.name;
        ASSERT_TRUE(start(m, 0, playerProfile));
        EXPECT_EQ(measureSong().rows, c.playerRows) << c.name;
    }
}

TEST_F(RowZero, SpeedTempoAndTheExtraCommandNumbers) {
    play({commandCell(0, 0, cmdT, 0x00), commandCell(0, 1, 28, 0x50), commandCell(0, 2, 33, 90),
          commandCell(0, 3, 200, 0x10)});
    EXPECT_EQ(player.tempo, 0x50);  // T00 ignored, 28 with 32..127 sets the tempo
    EXPECT_EQ(player.tickLength, (125000 / 0x50) >> 1);
    EXPECT_EQ(channelState[2].volume, 64);  // 33 sets the volume, clamped
    play({commandCell(0, 1, 28, 0x03), commandCell(0, 2, cmdA, 0x00)});
    EXPECT_EQ(player.speed, 0);  // A00 after 28: the show accepts speed 0
    play({commandCell(0, 1, cmdA, 0x00), commandCell(0, 2, cmdT, 0x10)}, playerProfile);
    EXPECT_EQ(player.speed, 6);   // ST3 ignores A00
    EXPECT_EQ(player.tempo, 125);  // and tempos below 33
}

TEST(SineTable, IsTheRoundedSine) {
    for (int i = 0; i < 128; i++)
        EXPECT_EQ(vibratoSine[i], std::lround(4096 * std::sin(2 * M_PI * i / 128))) << i;
}

}  // namespace
