// The S3M loader: cells, instruments, samples handed to the card, and the
// modules it must reject.
#include <gtest/gtest.h>

#include <functional>

#include "music_harness.h"

namespace {

using LoaderTest = MusicTest;

TEST_F(LoaderTest, NoteBytesBecomeOctaveTimesTwelvePlusSemitone) {
    TestModule m;
    m.patterns[0] = {{0, 0, 0x40, 1}, {0, 1, 0x4C, 1}, {0, 2, 0x0B, 1}, {0, 3, 254, 0},
                     {1, 0, 0x7F, 1}, {1, 1, 255, 1}};
    ASSERT_TRUE(start(m));
    runToRow(0, 0);
    EXPECT_EQ(patternBuffer[0][0].note, 48);
    EXPECT_EQ(patternBuffer[0][1].note, 60);  // semitone 12 is not rejected: the same as C-5
    EXPECT_EQ(patternBuffer[0][2].note, 11);
    EXPECT_EQ(patternBuffer[0][3].note, 254);
    EXPECT_EQ(patternBuffer[1][0].note, 7 * 12 + 15);
    EXPECT_EQ(patternBuffer[1][1].note, 255);
    EXPECT_EQ(patternBuffer[1][1].instrument, 1);
}

TEST_F(LoaderTest, NoteDelayBecomesTheTriggerTick) {
    TestModule m;
    m.patterns[0] = {{0, 0, -1, 0, -1, 19, 0xD0}, {0, 1, -1, 0, -1, 19, 0xDF},
                     {0, 2, -1, 0, -1, 19, 0xC3}, {0, 3, -1, 0, -1, 4, 0xD3}};
    ASSERT_TRUE(start(m));
    runToRow(0, 0);
    EXPECT_EQ(patternBuffer[0][0].trigger, 1);   // SD0: the same as no delay
    EXPECT_EQ(patternBuffer[0][1].trigger, 16);  // SDF
    EXPECT_EQ(patternBuffer[0][2].trigger, 1);   // SC3: not a delay
    EXPECT_EQ(patternBuffer[0][3].trigger, 1);   // D with a 0xD. parameter: not S
}

TEST_F(LoaderTest, ChannelThirtyOneFillsTheLastCellOfItsRow) {
    TestModule m;
    m.patterns[0] = {{5, 31, 0x40, 1, 30}};
    ASSERT_TRUE(start(m));
    EXPECT_EQ(player.channelCount, 4);  // settings 0, 1, 8, 9 on channels 0..3
    runToRow(0, 0);
    EXPECT_EQ(patternBuffer[5][31].note, 48);
    EXPECT_EQ(patternBuffer[5][31].volume, 30);
    EXPECT_EQ(patternBuffer[64][0].note, 255);  // rows past 63 stay empty
}

TEST_F(LoaderTest, ChannelCountFollowsTheHighestEnabledSetting) {
    struct Case {
        std::vector<uint8_t> settings;  // channels 0.., the rest 255
        int count;
    } cases[] = {
        {{0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14}, 14},  // the show's header
        {{}, 1},                                                // nothing enabled
        {{255, 255, 16, 0x81, 3}, 5},                           // AdLib and muted ones do not count
        {{255, 255, 16, 0x81}, 1},
    };
    for (const Case& c : cases) {
        TestModule m;
        std::memset(m.channelSettings, 255, 32);
        std::copy(c.settings.begin(), c.settings.end(), m.channelSettings);
        ASSERT_TRUE(start(m));
        EXPECT_EQ(player.channelCount, c.count);
    }
}

TEST_F(LoaderTest, SamplesAreRegisteredLastInstrumentFirst) {
    TestModule m;
    TestInstrument plain{{10, 20, 30, 40, 50}};
    plain.volume = 40;
    plain.c2Speed = 0x12345;  // the show keeps the low 16 bits
    TestInstrument looped{{1, 2, 3, 4, 5, 6, 7, 8}};
    looped.looped = true;
    looped.loopBegin = 2;
    looped.loopEnd = 6;
    TestInstrument empty{{}};
    m.instruments = {plain, looped, empty};
    ASSERT_TRUE(start(m));
    ASSERT_EQ(RecordingCard::samples.size(), 2u);  // the empty one is not registered
    const RegisteredSample& s2 = RecordingCard::samples[0];
    EXPECT_EQ(s2.slot, 2);
    EXPECT_EQ(s2.flags, sampleLooped);
    EXPECT_EQ(s2.loopStart, 2u);
    EXPECT_EQ(s2.lastByte, 5u);
    // The loop's first byte copied over the two bytes before the loop end.
    EXPECT_EQ(s2.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 3, 3, 7, 8}));
    const RegisteredSample& s1 = RecordingCard::samples[1];
    EXPECT_EQ(s1.slot, 1);
    EXPECT_EQ(s1.flags, 0);
    EXPECT_EQ(s1.length, 5u);
    EXPECT_EQ(s1.loopStart, 5u);
    EXPECT_EQ(s1.lastByte, 5u);
    EXPECT_EQ(instrumentVolume[1], 40);
    EXPECT_EQ(instrumentC2Speed[1], 0x2345u);
    EXPECT_EQ(RecordingCard::frees, 1);
}

TEST_F(LoaderTest, LoopPatchingLeavesTheCallersModuleAloneAndRepeatsTheSameBytes) {
    TestModule m;
    TestInstrument looped{{9, 2, 3, 4, 5, 6}};
    looped.looped = true;
    looped.loopBegin = 0;
    looped.loopEnd = 6;
    m.instruments = {looped};
    const std::vector<uint8_t> original = writeModule(m);
    std::vector<uint8_t> first, second;
    for (std::vector<uint8_t>* out : {&first, &second}) {
        RecordingCard::install();
        ASSERT_TRUE(musicStart(original.data(), original.size(), 0));
        *out = RecordingCard::samples.at(0).bytes;
    }
    EXPECT_EQ(first, (std::vector<uint8_t>{9, 2, 3, 4, 9, 9}));
    EXPECT_EQ(first, second);
    EXPECT_EQ(original, writeModule(m));  // the embedded original is never written
}

TEST_F(LoaderTest, LoopsAndLengthsAreBoundedByTheData) {
    TestModule m;
    TestInstrument pastEnd{{1, 2, 3, 4}};
    pastEnd.looped = true;
    pastEnd.loopBegin = 1;
    pastEnd.loopEnd = 900;  // cut at the length
    TestInstrument emptyLoop{{1, 2, 3, 4}};
    emptyLoop.looped = true;
    emptyLoop.loopBegin = 3;
    emptyLoop.loopEnd = 3;  // plays once
    m.instruments = {pastEnd, emptyLoop};
    ASSERT_TRUE(start(m));
    ASSERT_EQ(RecordingCard::samples.size(), 2u);
    EXPECT_EQ(RecordingCard::samples[0].flags, 0);
    EXPECT_EQ(RecordingCard::samples[0].loopStart, 4u);
    EXPECT_EQ(RecordingCard::samples[1].flags, sampleLooped);
    EXPECT_EQ(RecordingCard::samples[1].lastByte, 3u);
}

TEST_F(LoaderTest, SampleRunningPastTheEndOfTheFileIsCut) {
    TestModule m;
    TestInstrument in{{1, 2, 3}};
    in.length = 1000;
    m.instruments = {in};
    m.patterns = {};  // no patterns: the sample is the last thing in the file, and
                      // order 0 (at or above the pattern count) plays as an empty pattern
    ASSERT_TRUE(start(m));
    ASSERT_EQ(RecordingCard::samples.size(), 1u);
    EXPECT_EQ(RecordingCard::samples[0].length, 3u);
}

TEST_F(LoaderTest, OrderListWithoutPatternsLoadsButDoesNotPlay) {
    TestModule m;
    m.orders = {254, 255, 254};
    ASSERT_TRUE(start(m));
    EXPECT_EQ(player.playing, 0);
    EXPECT_TRUE(RecordingCard::samples.empty());
    musicTick();
    EXPECT_EQ(player.tickLength, idleTickLength);
}

TEST_F(LoaderTest, RejectsWhatItCannotPlayWithAReason) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"signature", [](auto& f) { f[0x2C] = 'X'; }, "not an S3M module"},
        {"short", [](auto& f) { f.resize(0x40); }, "not an S3M module"},
        {"tables", [](auto& f) { f[0x24] = 200; f[0x25] = 200; }, "run past the end of the file"},
        {"instruments", [](auto& f) { f[0x22] = 0; f[0x23] = 0x08; }, "too many instruments"},
        {"pattern start", [](auto& f) { f[0x60 + 2 + 2] = 0xFF; f[0x60 + 2 + 3] = 0xFF; },
         "pattern 0 starts past the end of the file"},
        {"pattern data", [](auto& f) { f.erase(f.end() - 10, f.end()); }, "pattern 0 runs past the end of the file"},
        {"instrument header", [](auto& f) { f[0x60 + 2] = 0xFF; f[0x60 + 3] = 0x0F; },
         "instrument 1: its header runs past the end of the file"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f = writeModule(TestModule{});
        c.spoil(f);
        EXPECT_FALSE(musicStart(f.data(), f.size(), 0)) << c.name;
        EXPECT_NE(std::string(musicError()).find(c.message), std::string::npos)
            << c.name << ": " << musicError();
        EXPECT_EQ(player.playing, 0) << c.name;
        ticks(10);  // a rejected module leaves the player stopped and safe
    }
    EXPECT_FALSE(musicStart(nullptr, 0, 0));
}

TEST_F(LoaderTest, CardWithoutRoomOrNotReadyFailsTheStart) {
    TestModule m;
    RecordingCard::roomLeft = 2;
    EXPECT_FALSE(start(m));
    EXPECT_STREQ(musicError(), "instrument 1: the sound card has no room for its sample");
    RecordingCard::install();
    RecordingCard::ready = false;
    EXPECT_FALSE(start(m));
    EXPECT_STREQ(musicError(), "the sound card is not ready");
    EXPECT_EQ(player.playing, 0);
}

TEST_F(LoaderTest, PlayerProfilePlaysATruncatedPatternAndTheShowRejectsIt) {
    TestModule m;
    m.patterns[0] = {{0, 0, 0x40, 1}};
    std::vector<uint8_t> f = writeModule(m);
    f.erase(f.end() - 20, f.end());  // only 44 of the 64 row ends are left
    EXPECT_FALSE(musicStart(f.data(), f.size(), 0, showProfile));
    ASSERT_TRUE(musicStart(f.data(), f.size(), 0, playerProfile)) << musicError();
    runToRow(0, 0);
    EXPECT_EQ(channelState[0].note, 48);
}

TEST_F(LoaderTest, PlayerProfileConvertsSixteenBitStereoSignedAndAdpcmSamples) {
    TestModule m;
    m.sampleFormat = 1;  // signed
    TestInstrument wide{{0x34, 0x12, 0x00, 0x80, 0xFF, 0xFF}};  // three signed 16-bit samples
    wide.flags = 4;
    TestInstrument stereo{{1, 2, 3, 100, 101, 102}};  // left 1 2 3, right 100 101 102
    stereo.flags = 2;
    // ADPCM: deltas 0, 1, -1, 5, ...; nibbles 1,1 then 2,3 -> 1, 2, 1, 6.
    std::vector<uint8_t> adpcm = {0, 1, 0xFF, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x32};
    TestInstrument packed{adpcm};
    packed.packing = 4;
    m.instruments = {wide, stereo, packed};
    ASSERT_TRUE(start(m, 0, playerProfile)) << musicError();
    ASSERT_EQ(RecordingCard::samples.size(), 3u);
    const RegisteredSample& p = RecordingCard::samples[0];
    EXPECT_EQ(p.length, 4u);
    EXPECT_EQ(p.bytes, (std::vector<uint8_t>{0x81, 0x82, 0x81, 0x86}));  // decoded, made unsigned
    const RegisteredSample& s = RecordingCard::samples[1];
    EXPECT_EQ(s.length, 3u);
    EXPECT_EQ(s.bytes, (std::vector<uint8_t>{0x81, 0x82, 0x83}));  // the left half
    const RegisteredSample& w = RecordingCard::samples[2];
    EXPECT_EQ(w.flags, sample16Bit);
    EXPECT_EQ(w.length, 3u);
    EXPECT_EQ(w.bytes, (std::vector<uint8_t>{0x34, 0x92, 0x00, 0x00, 0xFF, 0x7F}));
    EXPECT_TRUE(sampleIs16Bit(1));
    EXPECT_FALSE(sampleIs16Bit(2));

    // The show takes the same module as 8-bit mono and leaves the packing unread.
    RecordingCard::install();
    ASSERT_TRUE(start(m));
    EXPECT_EQ(RecordingCard::samples[2].flags, 0);
    EXPECT_EQ(RecordingCard::samples[2].length, 3u);
    EXPECT_FALSE(sampleIs16Bit(1));
}

TEST_F(LoaderTest, AdpcmLengthIsBoundedByItsData) {
    // The header claims four thousand million samples; the data holds four.
    TestInstrument packed{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x11, 0x11}};
    packed.packing = 4;
    packed.length = 0xFFFFFFF0;
    TestModule m;
    m.instruments = {packed};
    ASSERT_TRUE(start(m, 0, playerProfile)) << musicError();
    ASSERT_EQ(RecordingCard::samples.size(), 1u);
    EXPECT_LT(RecordingCard::samples[0].length, 2 * bytes.size());  // what the file holds past the table

    // ADPCM data is 8-bit: a 16-bit flag beside it would have the card read twice
    // the decoded bytes (found by the fuzzer).
    m.instruments[0].flags = 4;
    RecordingCard::install();
    ASSERT_TRUE(start(m, 0, playerProfile)) << musicError();
    EXPECT_EQ(RecordingCard::samples.at(0).flags, 0);
    EXPECT_FALSE(sampleIs16Bit(1));
}

TEST_F(LoaderTest, PlayerProfileRejectsAnUnknownPacking) {
    TestModule m;
    m.instruments[0].packing = 1;
    EXPECT_FALSE(start(m, 0, playerProfile));
    EXPECT_STREQ(musicError(), "instrument 1: its sample uses an unknown packing");
}

// The show applies the default-pan table alone, stereo flag or not; the player
// applies the settings' sides and the table, and only when the flag says stereo.
TEST_F(LoaderTest, PansFromTheTableForTheShowAndAsStoredForThePlayer) {
    TestModule m;  // settings 0, 1 (left), 8, 9 (right)
    m.defaultPans = true;
    m.pans[1] = 0x20 | 15;  // stored: full right
    m.pans[2] = 0x00 | 0;   // bit 5 clear: not stored
    m.pans[3] = 0x20 | 7;   // stored: the card's centre
    ASSERT_TRUE(start(m));
    const uint8_t show[4] = {32, 64, 32, 29};
    for (int c = 0; c < 4; c++) EXPECT_EQ(channelState[c].pan, show[c]) << "channel " << c;
    ASSERT_TRUE(start(m, 0, playerProfile));
    EXPECT_EQ(channelState[0].pan, 13);  // ST3's 3 of 15, at 3 / 15 of the width
    EXPECT_EQ(channelState[1].pan, 64);
    EXPECT_EQ(channelState[2].pan, 51);  // 12 of 15
    EXPECT_EQ(channelState[3].pan, 30);  // 7 of 15
    m.masterVolume = 0x30;  // mono
    ASSERT_TRUE(start(m));
    EXPECT_EQ(channelState[1].pan, 64);
    ASSERT_TRUE(start(m, 0, playerProfile));
    EXPECT_EQ(channelState[1].pan, 32);
    m.defaultPans = false;  // no table: every channel centred for the show
    ASSERT_TRUE(start(m));
    for (int c = 0; c < 4; c++) EXPECT_EQ(channelState[c].pan, 32) << "channel " << c;
}

TEST_F(LoaderTest, ZeroC2SpeedAndZeroTempoDoNotDivideByZero) {
    TestModule m;
    m.tempo = 0;
    m.instruments[0].c2Speed = 0;
    m.patterns[0] = {{0, 0, 0x40, 1}};
    ASSERT_TRUE(start(m));
    EXPECT_EQ(player.tickLength, 500);  // read as tempo 125
    runToRow(0, 0);
    EXPECT_EQ(channelState[0].frequency, 8363u);  // read as C2 speed 8363
}

}  // namespace
