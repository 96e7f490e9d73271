// The emulated card's voice model: pitch, ramps, pan, silence, timer.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "gus/device_select.h"
#include "gus/driver.h"
#include "gus/gf1_io.h"
#include "gf1/gf1_card.h"

namespace {
class CardTest : public ::testing::Test {
protected:
    Gf1Card card{0x240};
    PortBlock* previous = nullptr;
    void SetUp() override {
        gusPort = 0x240;
        previous = setPortBlock(&card);
        voiceCount = 14;
        gusReset();
        gusOut(gusMixControl, 9);  // line out on
    }
    void TearDown() override {
        setPortBlock(previous);
        voiceCount = 14;
    }
    void poke(uint32_t a, uint8_t b) { pokeCardByte(a, b); }
    // Voice v loops card bytes [start, end) at `fc`, at `volume` and `pan`.
    void play(int v, uint32_t start, uint32_t end, uint16_t fc, uint16_t volume, uint8_t pan) {
        selectVoice(static_cast<uint8_t>(v));
        setAddress(regPositionHigh, start);
        setAddress(regLoopStartHigh, start);
        setAddress(regEndHigh, end);
        setRegister16(regFrequency, fc);
        setRegister16(regVolume, volume);
        setRegister8(regPan, pan);
        setRegister8(regVoiceControl, 8);
    }
    std::vector<int16_t> render(uint32_t frames) {
        std::vector<int16_t> out(2 * frames);
        card.render(out.data(), frames);
        return out;
    }
};

// The frequency of the strongest bin of the left channel.
double peakFrequency(const std::vector<int16_t>& stereo) {
    size_t n = 1;
    while (2 * n <= stereo.size() / 2) n *= 2;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) a[i] = stereo[2 * i];
    for (size_t i = 1, j = 0; i < n; ++i) {  // bit-reversal permutation, then butterflies
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> w = std::polar(1.0, -2 * std::acos(-1.0) / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> u = 1;
            for (size_t k = 0; k < len / 2; ++k, u *= w) {
                auto x = a[i + k], y = a[i + k + len / 2] * u;
                a[i + k] = x + y;
                a[i + k + len / 2] = x - y;
            }
        }
    }
    size_t best = 1;
    for (size_t i = 1; i < n / 2; ++i)
        if (std::abs(a[i]) > std::abs(a[best])) best = i;
    return double(best) * 44100.0 / double(n);
}

TEST_F(CardTest, LoopedSamplePlaysAtTheRequestedFrequency) {
    // A 64-byte sine cycle at address 0x1000; the tone is rate * fc/1024 / 64.
    for (int i = 0; i < 64; ++i) poke(0x1000 + i, static_cast<uint8_t>(std::lround(100 * std::sin(i * 2 * M_PI / 64))));
    for (int voices : {14, 20, 32}) {
        setVoiceCount(static_cast<uint32_t>(voices));
        const double rate = Gf1Card::mixingRate(voices);
        for (double tone : {220.0, 1000.0, 3000.0}) {
            const auto fc = static_cast<uint16_t>(std::lround(tone * 64 * 1024 / rate)) & 0xFFFE;
            play(0, 0x1000, 0x1040, fc, 0xF120, 7);
            const double asked = rate * fc / 1024.0 / 64.0;
            double got = peakFrequency(render(32768));
            EXPECT_NEAR(got, asked, asked * 0.01) << voices << " voices, " << tone << " Hz";
        }
    }
}

TEST_F(CardTest, RampFromSilenceToFullEndsWithinThreeMilliseconds) {
    for (int i = 0; i < 64; ++i) poke(0x1000 + i, 0x40);
    play(0, 0x1000, 0x1040, 1024, silentVolume, 7);
    rampVoiceVolume(0, 0xF120);
    render(44);  // 1 ms: still on its way
    EXPECT_LT(card.voice(0).volume, 0xF100);
    EXPECT_EQ(card.voice(0).rampControl & 1, 0);
    render(88);  // 3 ms in all
    EXPECT_EQ(card.voice(0).volume, 0xF100);  // pinned to the ramp's end, 0xF1 << 8
    EXPECT_EQ(card.voice(0).rampControl & 1, 1);
    // And back down, just as fast.
    rampVoiceVolume(0, silentVolume);
    render(132);
    EXPECT_EQ(card.voice(0).volume, 0x4E00);
}

TEST_F(CardTest, PanZeroAndFifteenAreHardLeftAndRight) {
    for (int i = 0; i < 64; ++i) poke(0x1000 + i, 0x60);  // a steady positive level
    for (uint8_t pan : {0, 15}) {
        play(0, 0x1000, 0x1040, 1024, 0xF120, pan);
        std::vector<int16_t> out = render(256);
        const int heard = pan == 0 ? 0 : 1, quiet = 1 - heard;
        for (size_t i = 0; i < 256; ++i) {
            ASSERT_EQ(out[2 * i + quiet], 0) << "pan " << int(pan);
            ASSERT_GT(out[2 * i + heard], 1000) << "pan " << int(pan);
        }
    }
}

TEST_F(CardTest, StoppedVoiceAtSilenceVolumeIsSilent) {
    for (int i = 0; i < 64; ++i) poke(0x1000 + i, 0x7F);  // full-scale bytes under the voice
    play(0, 0x1000, 0x1040, 1024, silentVolume, 7);
    selectVoice(0);
    setRegister8(regVoiceControl, 2);
    const uint32_t at = card.voice(0).position;
    std::vector<int16_t> out = render(4410);
    // A stopped voice holds its sample (a DC level), but at the driver's
    // silence level 0x4E20 nothing is heard: a channel at volume 0 is silent.
    for (int16_t s : out) ASSERT_EQ(s, 0);
    // One step above it the level is heard again, far down.
    selectVoice(0);
    setRegister16(regVolume, 0x4E30);
    out = render(441);
    EXPECT_NE(out[0], 0);
    EXPECT_LE(std::abs(out[0]), 10);
    EXPECT_EQ(card.voice(0).position, at);
    // Parked on the zero bytes of block 0, as the driver parks silent voices: exact silence.
    selectVoice(0);
    setAddress(regPositionHigh, 0);
    for (int16_t s : render(4410)) ASSERT_EQ(s, 0);
}

int interrupts = 0;
void countInterrupt() {
    ++interrupts;
    setRegister8(regTimerControl, 0);  // acknowledge and re-arm, as the driver does
    writeData8(4);
}

TEST_F(CardTest, TimerOneInterruptsEveryFourMillisecondsInStepWithTheSamples) {
    for (int voices : {14, 32}) {
        setVoiceCount(static_cast<uint32_t>(voices));
        card.setInterruptHandler(countInterrupt);
        setRegister8(regTimer1Count, 206);
        setRegister8(regTimerControl, 4);
        gusOut(gusTimerControl, 4);
        gusOut(gusTimerData, 1);
        interrupts = 0;
        render(44100);  // one second of output, rendered in one call
        EXPECT_EQ(interrupts, 250) << voices << " voices";
        for (int i = 0; i < 100; ++i) render(441);  // and in small pieces
        EXPECT_EQ(interrupts, 500) << voices << " voices";
    }
    card.setInterruptHandler(nullptr);
}

TEST_F(CardTest, UnacknowledgedTimerRaisesNoFurtherInterrupts) {
    interrupts = 0;
    card.setInterruptHandler([] { ++interrupts; });
    setRegister8(regTimer1Count, 206);
    setRegister8(regTimerControl, 4);
    gusOut(gusTimerControl, 4);
    gusOut(gusTimerData, 1);
    render(4410);
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(gusIn(gusIrqStatus) & 4, 4);  // timer 1 still pending
    card.setInterruptHandler(nullptr);
}

TEST_F(CardTest, ResetSilencesEveryVoice) {
    for (int i = 0; i < 64; ++i) poke(0x1000 + i, 0x70);
    for (int v = 0; v < 14; ++v) play(v, 0x1000, 0x1040, 2048, 0xF120, 7);
    EXPECT_NE(render(64)[0], 0);
    gusReset();
    gusOut(gusMixControl, 9);
    for (int16_t s : render(4410)) ASSERT_EQ(s, 0);
}

// What the card's documents say a reset leaves (gf1-notes: reset and active
// voices, timer 1, voice control, ramps): the chip running with its DAC and
// interrupts on, timer interrupts off, 14 voices active, and every voice and
// ramp stopped at volume 0, parked over the zero bytes at the start of memory.
TEST_F(CardTest, DriverResetLeavesTheCardInItsDocumentedRestState) {
    for (int i = 0; i < 64; ++i) poke(i, 0x70);  // a busy card first
    for (int v = 0; v < 32; ++v) play(v, 0, 0x40, 2048, 0xF120, 3);
    setRegister8(regActiveVoices, 0xDF);
    armTimer1();
    gusReset();
    EXPECT_EQ(readRegister8(regReset), 7) << "running, DAC on, interrupts on";
    EXPECT_EQ(readRegister8(regTimerControl), 0) << "timer interrupts off";
    EXPECT_EQ(readRegister8(regDmaControl), 0);
    EXPECT_EQ(readRegister8(regSamplingControl), 0);
    EXPECT_EQ(card.activeVoices(), 14);
    for (int a = 0; a < 32; ++a) ASSERT_EQ(card.memory()[a], 0) << "card byte " << a;
    for (int v = 0; v < 32; ++v) {
        const Gf1Voice& voice = card.voice(v);
        EXPECT_EQ(voice.control & 3, 3) << "voice " << v << " stopped";
        EXPECT_EQ(voice.rampControl & 3, 3) << "voice " << v << " ramp stopped";
        EXPECT_EQ(voice.volume, 0) << "voice " << v;
        EXPECT_EQ(voice.position >> 9, 0u) << "voice " << v;  // 20.9: byte addresses
        EXPECT_EQ(voice.loopStart >> 9, 0u) << "voice " << v;
        EXPECT_EQ(voice.end >> 9, 4u) << "voice " << v;
    }
}

TEST_F(CardTest, FourteenFullVoicesStayWithinFullScale) {
    // The loudest the show can ask: 14 voices of a full-scale square wave, in
    // phase, at the top of the volume table, all on one side.
    for (int i = 0; i < 64; ++i) poke(0x1000 + i, i < 32 ? 0x7F : 0x80);
    for (int v = 0; v < 14; ++v) play(v, 0x1000, 0x1040, 1024, 0xF120, 0);
    std::vector<int16_t> out = render(4410);
    int peak = 0;
    for (size_t i = 0; i < out.size(); i += 2) peak = std::max(peak, std::abs(int(out[i])));
    EXPECT_GT(peak, 30000);  // bent towards full scale, never wrapped
    EXPECT_LE(peak, 32767);
    // One voice at full volume and centre stays well clear of the knee.
    gusReset();
    gusOut(gusMixControl, 9);
    play(0, 0x1000, 0x1040, 1024, 0xF120, 7);
    out = render(4410);
    peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 2000);
    EXPECT_LT(peak, 24576);
}

TEST_F(CardTest, SixteenBitVoicePlaysWords) {
    // Words 0x2000 (positive) at word address 0x800 (bytes 0x1000..).
    for (int i = 0; i < 64; ++i) {
        poke(0x1000 + 2 * i, 0x00);
        poke(0x1000 + 2 * i + 1, 0x20);
    }
    play(0, 0x800, 0x820, 1024, 0xF120, 15);
    selectVoice(0);
    setRegister8(regVoiceControl, 8 | 4);
    std::vector<int16_t> out = render(64);
    // 0x2000 x 0.527 (0xF120) x 3/4 (master gain) on the right only.
    EXPECT_NEAR(out[2 * 32 + 1], 0x2000 * 0.527 * 3 / 4, 20);
    EXPECT_EQ(out[2 * 32], 0);
}
}  // namespace
