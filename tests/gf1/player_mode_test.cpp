// The player profile's card-side differences, through the driver and the
// emulated card: exact pitch on the card's fine frequency, pans from the
// channel's 0..64 value, and restarts faded just before the note with ramps of
// about 1 ms. The show's profile keeps the chip's own behaviour in each.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gus/device_select.h"
#include "gus/driver.h"
#include "gus/gf1_io.h"
#include "music/card_hooks.h"
#include "music/player.h"
#include "music/song_length.h"
#include "gf1/gf1_card.h"
#include "../gus/tiny_s3m.h"

namespace {
class PlayerModeTest : public ::testing::Test {
protected:
    Gf1Card card{0x240};
    PortBlock* previous = nullptr;
    PlayerProfile savedProfile = musicProfile;
    void SetUp() override {
        gusPort = 0x240;
        previous = setPortBlock(&card);
        voiceCount = 14;
        gusReset();
        gusOut(gusMixControl, 9);
        for (auto& c : channelState) c = ChannelState{};
        for (auto& p : pendingVolume) p = 0;
    }
    void TearDown() override {
        setPortBlock(previous);
        musicProfile = savedProfile;
        player = PlayerState{};
    }
    // Voice 0 over a long loop of one steady level, at full volume.
    void steadyVoice(uint8_t level) {
        for (uint32_t a = 0x1000; a < 0x11000; ++a) pokeCardByte(a, level);
        selectVoice(0);
        setAddress(regPositionHigh, 0x1000);
        setAddress(regLoopStartHigh, 0x1000);
        setAddress(regEndHigh, 0x11000);
        setRegister16(regVolume, 0xF120);
        setRegister8(regVoiceControl, 8);
    }
};

TEST_F(PlayerModeTest, PlayerProfilePlaysEachVoiceAtItsExactFrequency) {
    // Sample rates of notes across the range; 44100 frames = one second.
    for (uint32_t hz : {2090u, 4181u, 8363u, 16726u, 33452u}) {
        for (bool exact : {false, true}) {
            musicProfile = exact ? playerProfile : showProfile;
            steadyVoice(0x40);
            channelState[0].frequency = hz;
            setVoiceFrequency(0);
            const Gf1Voice& v = card.voice(0);
            const double step = ((v.frequency >> 1) * 65536.0 + v.frequencyFine) / (1 << 25);  // samples a frame
            const double want = hz / 44100.0;
            if (exact) {
                EXPECT_NEAR(step / want, 1.0, 1e-6) << hz << " Hz";
            } else {
                EXPECT_EQ(v.frequencyFine, 0) << hz << " Hz";  // the chip's word alone
                EXPECT_EQ(v.frequency, ((uint64_t{hz} << 9) + 22050) / 44100 << 1) << hz << " Hz";
            }
            // One second later the voice has moved by the sample rate, to a sample.
            const uint32_t start = v.position >> 9;
            std::vector<int16_t> out(2 * 44100);
            card.render(out.data(), 44100);
            const double moved = (v.position >> 9) - start;
            if (exact) EXPECT_NEAR(moved, hz, 1.0) << hz << " Hz";
            else EXPECT_GT(std::abs(moved - hz), 1.0) << hz << " Hz: the chip's word is not exact";
        }
    }
}

TEST_F(PlayerModeTest, PlayerProfilePansFromTheChannelValueOnTheLinearLaw) {
    // Each side gets its share of the width, as openmpt123 and xmp pan: S83 and
    // S8C (13 and 51 of 64) sit 12.1 dB to one side, as the peers play them.
    musicProfile = playerProfile;
    steadyVoice(0x60);
    struct Case {
        uint8_t pan;
        const char* where;
    };
    for (Case c : {Case{32, "centre"}, Case{0, "left"}, Case{64, "right"}, Case{29, "S87"}, Case{35, "S88"},
                   Case{13, "S83"}, Case{51, "S8C"}}) {
        channelState[0].pan = c.pan;
        setVoicePan(0);
        std::vector<int16_t> out(2 * 64);
        card.render(out.data(), 64);
        const double l = out[64], r = out[65];
        if (c.pan == 32) EXPECT_EQ(out[64], out[65]) << "the centre is exact";
        EXPECT_NEAR(r / (l + r), c.pan / 64.0, 0.002) << c.where;
        if (c.pan == 13) EXPECT_NEAR(20 * std::log10(l / r), 12.1, 0.3) << c.where;
        if (c.pan == 51) EXPECT_NEAR(20 * std::log10(r / l), 12.1, 0.3) << c.where;
    }
    // The show keeps the chip's 16 steps: S87 (29) plays at step 7, the
    // centre, and S88 (35) at step 8, right of it.
    musicProfile = showProfile;
    std::vector<int16_t> out(2 * 64);
    channelState[0].pan = 29;
    setVoicePan(0);
    card.render(out.data(), 64);
    EXPECT_EQ(out[64], out[65]);
    channelState[0].pan = 35;
    setVoicePan(0);
    card.render(out.data(), 64);
    EXPECT_LT(out[64], out[65]);
}

TEST_F(PlayerModeTest, PlayerProfileFadesARestartJustBeforeTheNote) {
    // The interrupt at which a restarting voice starts to fade, counted from a
    // full tick, with 16 ms ticks (four interrupts): the show fades from the
    // half tick, two interrupts before the note; the player one interrupt
    // before, at its gentle ramp.
    for (bool quick : {false, true}) {
        musicProfile = quick ? playerProfile : showProfile;
        steadyVoice(0x40);
        for (auto& p : pendingVolume) p = 0;
        player.playing = 0;  // the engine idles: 16 ms ticks
        tickAccumulator = 400;
        halfTickDone = 0;
        int fadeAt = 0;
        for (int interrupt = 1; interrupt <= 5 && !fadeAt; ++interrupt) {
            channelState[0].flags = keyOn;  // a note is due at the next full tick
            gusTimerInterrupt();
            const Gf1Voice& v = card.voice(0);
            if (!(v.rampControl & 3) && (v.rampControl & 0x40)) fadeAt = interrupt;
        }
        EXPECT_EQ(fadeAt, quick ? 4 : 3) << (quick ? "player" : "show");
        EXPECT_EQ(card.voice(0).rampRate, quick ? 0x0B : 0x1F);
        // The ramp from the top of the driver's range down to silence takes
        // about 2.7 ms (player: 31 dB at 2.9 % of the level a frame; the next
        // half tick writes the silence) or 2 ms (show).
        int frames = 0;
        std::vector<int16_t> out(2);
        while (!(card.voice(0).rampControl & 1) && frames < 1000) {
            card.render(out.data(), 1);
            ++frames;
        }
        if (quick) EXPECT_NEAR(frames, 120, 2);
        else EXPECT_GT(frames, 60);
    }
}
TEST_F(PlayerModeTest, PlayerProfileTicksLastWholeSamplesFromTheFirstSample) {
    // Speed 1, so every tick enters a row: the row changes mark the ticks (each
    // engine tick comes 3 ms, 132 frames, before its changes reach the voices).
    // openmpt123 and xmp count a tick as 44100 x 2.5 / tempo samples rounded down.
    const CardHooks saved = cardHooks;
    cardHooks = {[] { return true; }, [] {},
                 [](uint16_t, uint16_t, uint32_t, const uint8_t*, uint32_t, uint32_t) { return true; }};
    card.setInterruptHandler(gusTimerInterrupt);
    TinyInstrument ins;
    ins.data.assign(64, 0x80);
    struct Case {
        uint8_t tempo;
        uint32_t samples;
    };
    for (Case c : {Case{125, 882}, Case{128, 861}, Case{90, 1225}, Case{133, 828}, Case{255, 432}}) {
        EXPECT_EQ(exactTickSamples(c.tempo), c.samples);
        std::vector<TinyCell> rows;
        for (uint8_t r = 0; r < 64; ++r) rows.push_back(TinyCell{r, 0, 255, 0});
        std::vector<uint8_t> module = tinyS3m(1, c.tempo, 1, {ins}, {rows});
        ASSERT_TRUE(musicStart(module.data(), module.size(), 0, playerProfile)) << musicError();
        musicProfile = playerProfile;
        startExactTicks();
        std::vector<uint32_t> changes;
        int lastRow = player.row;
        EXPECT_EQ(player.orderIndex, 0) << "the first row is entered at once";
        changes.push_back(0);
        std::vector<int16_t> out(2);
        for (uint32_t frame = 1; frame < 40 * c.samples; ++frame) {
            card.render(out.data(), 1);
            if (player.row != lastRow) {
                lastRow = player.row;
                changes.push_back(frame);
            }
        }
        ASSERT_GE(changes.size(), 30u) << int(c.tempo);
        EXPECT_EQ(changes[1], c.samples - 132) << int(c.tempo);
        for (size_t i = 2; i < changes.size(); ++i) ASSERT_EQ(changes[i] - changes[i - 1], c.samples) << int(c.tempo);
        // The song's measured length counts the same ticks.
        ASSERT_TRUE(musicStart(module.data(), module.size(), 0, playerProfile));
        EXPECT_NEAR(measureSong().seconds(), 64 * c.samples / 44100.0, 1e-4) << int(c.tempo);
    }
    card.setInterruptHandler(nullptr);
    cardHooks = saved;
    gusReset();  // back to timer 1
}
}  // namespace
