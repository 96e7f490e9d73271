// The card mixes each voice in stretches between its events, skips voices it
// cannot hear, and uses AVX2 where the processor has it. All of that must give
// exactly what the voice model gives frame by frame: this test keeps the plain
// frame-by-frame model (one voice, one frame at a time: output, position,
// ramp) and compares the two on random voices, to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gus/device_select.h"
#include "gus/driver.h"
#include "gus/gf1_io.h"
#include "gf1/gf1_card.h"
#include "gf1/gf1_mix.h"

namespace {
// The voice model, frame by frame.
struct ReferenceCard {
    std::vector<uint8_t> mem;
    std::vector<Gf1Voice> voices;
    uint32_t volume[4096];
    int32_t panLeft[16], panRight[16], fineLeft[65], fineRight[65];

    ReferenceCard() {
        for (int i = 0; i < 4096; ++i)  // silent at and below the driver's 0x4E20
            volume[i] = i <= 0x4E2 ? 0 : static_cast<uint32_t>(std::lround(65536.0 * std::pow(1.002709201, -(4095 - i))));
        for (int p = 0; p < 16; ++p) {
            double norm = p < 7 ? (p - 7) / 7.0 : (p - 7) / 8.0;
            double angle = (norm + 1) * std::acos(-1.0) / 4;
            panLeft[p] = static_cast<int32_t>(std::lround(32768.0 * std::cos(angle)));
            panRight[p] = static_cast<int32_t>(std::lround(32768.0 * std::sin(angle)));
        }
        for (int p = 0; p <= 64; ++p) {  // player mode's fine pan
            fineLeft[p] = 512 * (64 - p);  // the fine pan's linear law
            fineRight[p] = 512 * p;
        }
    }
    int32_t read(uint32_t address, bool wide) const {
        constexpr uint32_t mask = Gf1Card::memorySize - 1;
        if (wide) {
            uint32_t b = (address << 1) & mask;
            return static_cast<int16_t>(static_cast<uint16_t>(mem[b] | mem[(b + 1) & mask] << 8));
        }
        return static_cast<int8_t>(mem[address & mask]) * 256;
    }
    static int16_t clip(int32_t x) {
        constexpr int32_t knee = 24576, room = 32767 - knee;
        int32_t a = x < 0 ? -x : x;
        if (a > knee) {
            int64_t over = a - knee;
            a = knee + static_cast<int32_t>(over * room / (over + room));
        }
        return static_cast<int16_t>(x < 0 ? -a : a);
    }
    void render(int16_t* out, uint32_t frames) {
        for (uint32_t f = 0; f < frames; ++f) {
            int64_t acc[2] = {0, 0};
            for (Gf1Voice& v : voices) {
                const bool wide = v.control & 4;
                uint32_t address = v.position >> 9;
                int32_t s0 = read(address, wide), s1 = read(address + 1, wide);
                int32_t s = s0 + (((s1 - s0) * static_cast<int32_t>(v.position & 511)) >> 9);
                int64_t g = volume[v.volume >> 4];
                const bool fine = v.finePan <= 64;
                acc[0] += s * (g * (fine ? fineLeft[v.finePan] : panLeft[v.pan]));
                acc[1] += s * (g * (fine ? fineRight[v.finePan] : panRight[v.pan]));
                if (!(v.control & 3)) {
                    // Positions with the player mode's 16 further fraction bits.
                    const int64_t inc = int64_t{v.frequency >> 1} << 16 | v.frequencyFine;
                    int64_t pos = int64_t{v.position} << 16 | v.positionFine;
                    const int64_t loopStart = int64_t{v.loopStart} << 16, end = int64_t{v.end} << 16,
                                  loopLength = end - loopStart;
                    if (v.control & 0x40) {
                        pos -= inc;
                        if (pos <= loopStart) {
                            if (!(v.control & 8)) pos = loopStart, v.control |= 1;
                            else if (v.control & 0x10) pos = loopStart + (loopStart - pos), v.control &= ~0x40;
                            else pos = loopLength > 0 ? end - (loopStart - pos) % loopLength : end;
                        }
                    } else {
                        pos += inc;
                        if (pos >= end) {
                            if (!(v.control & 8)) pos = end, v.control |= 1;
                            else if (v.control & 0x10) pos = end - (pos - end), v.control |= 0x40;
                            else pos = loopLength > 0 ? loopStart + (pos - end) % loopLength : loopStart;
                        }
                    }
                    v.position = static_cast<uint32_t>(static_cast<uint64_t>(pos) >> 16) & ((1u << 29) - 1);
                    v.positionFine = static_cast<uint16_t>(pos);
                }
                const uint32_t interval = 1u << (3 * (v.rampRate >> 6));
                if (!(v.rampControl & 3) && ++v.rampWait >= interval) {
                    v.rampWait = 0;
                    int vol = v.volume >> 4;
                    const int step = v.rampRate & 0x3F, low = v.rampStart << 4, high = v.rampEnd << 4;
                    if (v.rampControl & 0x40) {
                        vol -= step;
                        if (vol <= low) {
                            if (!(v.rampControl & 8)) vol = low, v.rampControl |= 1;
                            else if (v.rampControl & 0x10) vol = low, v.rampControl &= ~0x40;
                            else vol = high;
                        }
                    } else {
                        vol += step;
                        if (vol >= high) {
                            if (!(v.rampControl & 8)) vol = high, v.rampControl |= 1;
                            else if (v.rampControl & 0x10) vol = high, v.rampControl |= 0x40;
                            else vol = low;
                        }
                    }
                    v.volume = static_cast<uint16_t>((vol < 0 ? 0 : vol > 4095 ? 4095 : vol) << 4);
                }
            }
            out[2 * f] = clip(static_cast<int32_t>((acc[0] * 6) >> 34));
            out[2 * f + 1] = clip(static_cast<int32_t>((acc[1] * 6) >> 34));
        }
    }
};

// The interrupt of the tests below (changingInterrupt) draws from its own
// generator; whether it may change the voice count is each test's choice.
std::mt19937 interruptRng;
bool changeVoiceCount = true;

class CardMixTest : public ::testing::Test {
protected:
    Gf1Card card{0x240};
    PortBlock* previous = nullptr;
    std::mt19937 rng{20261218};
    void SetUp() override {
        gusPort = 0x240;
        previous = setPortBlock(&card);
        voiceCount = 14;
        gusReset();
        gusOut(gusMixControl, 9);
        changeVoiceCount = true;  // whatever the test before left
    }
    void TearDown() override { setPortBlock(previous); }
    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); }

    // Samples with their interesting places: ordinary data, the zero block at
    // 0, the top of card memory (the interpolation wraps to address 0), and the
    // top of the 16-bit voices' 512 K-word range.
    void fillMemory() {
        for (uint32_t a = 0x1000; a < 0x3000; ++a) pokeCardByte(a, static_cast<uint8_t>(pick(256)));
        for (uint32_t a = 0x5000; a < 0x5100; ++a) pokeCardByte(a, 0);  // a silent stretch
        for (uint32_t a = 0xFFF00; a < 0x100000; ++a) pokeCardByte(a, static_cast<uint8_t>(pick(256)));
        for (uint32_t a = 0; a < 4; ++a) pokeCardByte(a, static_cast<uint8_t>(0x40 + a));  // what the top wraps to
    }
    uint32_t near(uint32_t centre, uint32_t spread) { return centre + pick(spread); }
    // A random voice: where it plays, how it loops, its pitch, ramp and pan.
    void programVoice(int v) {
        selectVoice(static_cast<uint8_t>(v));
        const uint32_t kind = pick(6);
        const bool wide = kind == 4;
        uint32_t start, loopStart, end;
        switch (kind) {
        case 0: start = 0, loopStart = 0, end = 4; break;  // parked on the zero bytes
        case 1: start = near(0xFFF80, 0x70), loopStart = near(0xFFF00, 0x40), end = near(0xFFFC0, 0x40); break;
        case 2: start = near(0x5000, 0x40), loopStart = near(0x5000, 0x40), end = near(0x5080, 0x40); break;
        case 4: start = near(0x7FF80, 0x70), loopStart = near(0x7FF00, 0x40), end = near(0x7FFC0, 0x40); break;
        default: start = near(0x1000, 0x1000), loopStart = near(0x1000, 0x800), end = loopStart + 1 + pick(0x800); break;
        }
        if (pick(8) == 0) std::swap(loopStart, end);  // loops the wrong way round
        setAddress(regPositionHigh, start);
        setRegister16(0x0B, static_cast<uint16_t>((start & 0x7F) << 9 | pick(512)));  // a fraction too
        setAddress(regLoopStartHigh, loopStart);
        setAddress(regEndHigh, end);
        const uint32_t pitch = pick(4);
        setRegister16(regFrequency, static_cast<uint16_t>(pitch == 0 ? 0 : pitch == 1 ? pick(65536) : pick(2048)));
        setRegister16(regVolume, static_cast<uint16_t>(pick(3) == 0 ? 0 : pick(65536)));
        setRegister8(regPan, static_cast<uint8_t>(pick(16)));
        // Player mode half the time: a fine frequency and a fine pan.
        if (pick(2)) setRegister16(regFineFrequency, static_cast<uint16_t>(pick(65536)));
        if (pick(2)) setRegister8(regFinePan, static_cast<uint8_t>(pick(65)));
        setRegister8(regRampRate, static_cast<uint8_t>(pick(256)));
        setRegister8(regRampStart, static_cast<uint8_t>(pick(256)));
        setRegister8(regRampEnd, static_cast<uint8_t>(pick(256)));
        setRegister8(regRampControl, static_cast<uint8_t>(pick(2) ? 3 : pick(256) & 0x58));
        // Running or stopped; forward loop, bidirectional, one-shot; either direction.
        uint8_t control = static_cast<uint8_t>(pick(256) & 0x5B);
        if (pick(2)) control = 8;
        setRegister8(regVoiceControl, static_cast<uint8_t>(control | (wide ? 4 : 0)));
    }
    // Fourteen random voices playing, timer 1 running: the start of the tests
    // that run two cards alike under changingInterrupt.
    void startTimedVoices() {
        fillMemory();
        for (int v = 0; v < 14; ++v) programVoice(v);
        setRegister8(regActiveVoices, 0xCD);
        setRegister8(regReset, 7);
        setRegister8(regTimer1Count, 206);
        armTimer1();
    }
    // Random render call sizes, a quarter of them 0 to 2 frames.
    std::vector<uint32_t> callSizes() {
        std::vector<uint32_t> sizes;
        for (int chunk = 0; chunk < 40; ++chunk) sizes.push_back(pick(4) == 0 ? pick(3) : 1 + pick(900));
        return sizes;
    }
};

// Every voice's state after each call, as two cards recorded them, the same.
void expectSameVoices(const std::vector<Gf1Voice>& want, const std::vector<Gf1Voice>& got, int round) {
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const Gf1Voice &a = want[i], &b = got[i];
        ASSERT_TRUE(a.position == b.position && a.positionFine == b.positionFine && a.control == b.control &&
                    a.volume == b.volume && a.rampControl == b.rampControl && a.rampWait == b.rampWait)
            << "round " << round << ", after call " << i / Gf1Card::voiceSlots << ", voice " << i % Gf1Card::voiceSlots;
    }
}

TEST_F(CardMixTest, StretchesGiveTheFrameByFrameOutputToTheBit) {
    for (int round = 0; round < 100; ++round) {
        fillMemory();
        for (int v = 0; v < 14; ++v) programVoice(v);
        ReferenceCard ref;
        ref.mem.assign(card.memory(), card.memory() + Gf1Card::memorySize);
        for (int v = 0; v < 14; ++v) ref.voices.push_back(card.voice(v));
        for (int chunk = 0; chunk < 12; ++chunk) {
            const uint32_t frames = 1 + pick(700);
            std::vector<int16_t> got(2 * frames), want(2 * frames);
            card.render(got.data(), frames);
            ref.render(want.data(), frames);
            ASSERT_EQ(got, want) << "round " << round << ", chunk " << chunk;
            for (int v = 0; v < 14; ++v) {
                const Gf1Voice &a = card.voice(v), &b = ref.voices[v];
                ASSERT_EQ(a.position, b.position) << "round " << round << " voice " << v;
                ASSERT_EQ(a.positionFine, b.positionFine) << "round " << round << " voice " << v;
                ASSERT_EQ(a.control, b.control) << "round " << round << " voice " << v;
                ASSERT_EQ(a.volume, b.volume) << "round " << round << " voice " << v;
                ASSERT_EQ(a.rampControl, b.rampControl) << "round " << round << " voice " << v;
                ASSERT_EQ(a.rampWait, b.rampWait) << "round " << round << " voice " << v;
            }
        }
    }
}

TEST_F(CardMixTest, Avx2KernelsAddWhatThePortableOnesAdd) {
    if (!gf1mix::haveAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    fillMemory();
    const uint8_t* mem = card.memory();
    for (int round = 0; round < 2000; ++round) {
        const bool wide = round & 1;
        const uint32_t top = wide ? 0x7FFF0u : 0xFFFF0u;
        // 20.9 with 16 more fraction bits (the player mode's fine pitch) half the time.
        const uint32_t fine = round & 2 ? pick(65536) : 0;
        const uint64_t inc = uint64_t{pick(4) == 0 ? pick(32768) : pick(1200)} << 16 | fine;
        const uint32_t n = 1 + pick(300);
        // Stretches never pass a loop point, so they end within memory.
        const uint64_t reach = (inc >> 16) * n + n;
        const uint32_t address = pick(3) == 0 ? top - static_cast<uint32_t>(std::min<uint64_t>(reach >> 9, top)) : 0x1000;
        const uint64_t pos = uint64_t{address << 9 | pick(512)} << 16 | (round & 2 ? pick(65536) : 0);
        if (((pos >> 16) + reach) >> 9 > top + 8) continue;
        const int64_t left = pick(1u << 31), right = pick(2) ? pick(1u << 31) : 0;
        // Each mode: linear (the chip's), none, and the tapped cubic and sinc.
        for (int mode = 0; mode < 4; ++mode) {
            std::vector<int64_t> a(2 * n, 7), b(2 * n, 7);
            if (mode == 0) {
                (wide ? gf1mix::addForward16 : gf1mix::addForward8)(mem, pos, inc, n, left, right, a.data());
                (wide ? gf1mix::addForward16Avx2 : gf1mix::addForward8Avx2)(mem, pos, inc, n, left, right, b.data());
            } else if (mode == 1) {
                (wide ? gf1mix::addNearest16 : gf1mix::addNearest8)(mem, pos, inc, n, left, right, a.data());
                (wide ? gf1mix::addNearest16Avx2 : gf1mix::addNearest8Avx2)(mem, pos, inc, n, left, right, b.data());
            } else {
                const int16_t* table =
                    gf1mix::tapTable(mode == 2 ? gf1mix::Interpolation::cubic : gf1mix::Interpolation::sinc);
                (wide ? gf1mix::addTapped16 : gf1mix::addTapped8)(mem, pos, inc, n, left, right, a.data(), table);
                (wide ? gf1mix::addTapped16Avx2 : gf1mix::addTapped8Avx2)(mem, pos, inc, n, left, right, b.data(), table);
            }
            ASSERT_EQ(a, b) << "mode " << mode << " round " << round << " inc " << inc << " n " << n;
        }
    }
}

// The interrupt of the replay test: the driver's acknowledgement, then now and
// then a change the mix must follow: a ramp from the volume it reads back, a
// new pitch and position, a byte of card memory, another voice count (the
// card's rate and its resampling), a stretch held in reset.
void changingInterrupt() {
    auto pick = [](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(interruptRng); };
    gusIn(gusIrqStatus);
    setRegister8(regTimerControl, 0);
    writeData8(4);
    startTimer1();
    const uint8_t v = static_cast<uint8_t>(pick(14));
    switch (pick(12)) {
    case 0: rampVoiceVolume(v, static_cast<uint16_t>(pick(2) ? 0xF120 : silentVolume)); break;
    case 1:
        selectVoice(v);
        setRegister16(regFrequency, static_cast<uint16_t>(pick(2048)));
        setAddress(regPositionHigh, 0x1000 + pick(0x1000));
        setRegister8(regVoiceControl, 8);
        break;
    case 2: pokeCardByte(0x1000 + pick(0x2000), static_cast<uint8_t>(pick(256))); break;
    case 3:
        if (changeVoiceCount) setRegister8(regActiveVoices, static_cast<uint8_t>(0xC0 + 13 + pick(8)));
        break;
    case 4: setRegister8(regReset, pick(8) == 0 ? 0 : 7); break;
    case 5: gusOut(gusMixControl, pick(4) == 0 ? 0x0B : 9); break;  // line out off or on
    default: break;
    }
}

// The card sums a render call's voices lazily, each one up to its next
// register write. Whatever the driver writes inside a call (and when), a long
// call must give what calls of one frame each give.
TEST_F(CardMixTest, LongRenderCallsGiveWhatOneFrameCallsGive) {
    changeVoiceCount = false;  // a call samples the mixing rate once: one-frame calls would change it sooner
    for (int round = 0; round < 20; ++round) {
        fillMemory();
        for (int v = 0; v < 14; ++v) programVoice(v);
        setRegister8(regReset, 7);
        setRegister8(regTimer1Count, static_cast<uint8_t>(pick(2) ? 206 : 250));  // 4 ms, or 480 us
        armTimer1();
        Gf1Card framewise = card, callwise = card;
        const uint32_t total = 2000 + pick(6000);
        std::vector<int16_t> want(2 * total), got(2 * total);
        setPortBlock(&framewise);
        framewise.setInterruptHandler(changingInterrupt);
        interruptRng.seed(static_cast<uint32_t>(round));
        for (uint32_t f = 0; f < total; ++f) framewise.render(want.data() + 2 * f, 1);
        setPortBlock(&callwise);
        callwise.setInterruptHandler(changingInterrupt);
        interruptRng.seed(static_cast<uint32_t>(round));
        for (uint32_t f = 0; f < total;) {
            const uint32_t n = std::min(total - f, 1 + pick(3000));
            callwise.render(got.data() + 2 * f, n);
            f += n;
        }
        setPortBlock(&card);
        ASSERT_EQ(got, want) << "round " << round;
        for (int v = 0; v < Gf1Card::voiceSlots; ++v) {
            const Gf1Voice &a = framewise.voice(v), &b = callwise.voice(v);
            ASSERT_TRUE(a.position == b.position && a.positionFine == b.positionFine && a.volume == b.volume &&
                        a.control == b.control && a.rampControl == b.rampControl)
                << "round " << round << ", voice " << v;
        }
    }
}

TEST_F(CardMixTest, ACopyReplayingWhatACardRecordedMakesTheCardsOwnSamples) {
    // Two cards alike: one mixes, one only keeps time and records, and a copy
    // of the second replays the recording. The keeping card must see what the
    // mixing one sees (its interrupts, the volumes the driver reads back), and
    // the copy must make the mixing card's samples to the bit.
    for (int round = 0; round < 20; ++round) {
        changeVoiceCount = round % 2 == 0;  // odd rounds stay at the output rate throughout
        startTimedVoices();
        Gf1Card mixing = card, keeping = card;
        const std::vector<uint32_t> sizes = callSizes();

        auto run = [&](Gf1Card& c, std::vector<int16_t>* out, std::vector<Gf1Voice>& states) {
            setPortBlock(&c);
            c.setInterruptHandler(changingInterrupt);
            interruptRng.seed(static_cast<uint32_t>(round));
            for (uint32_t n : sizes) {
                std::vector<int16_t> block(2 * n, 0x5A5A);
                c.render(block.data(), n);
                if (out) out->insert(out->end(), block.begin(), block.end());
                for (int v = 0; v < Gf1Card::voiceSlots; ++v) states.push_back(c.voice(v));
            }
            setPortBlock(&card);
        };
        std::vector<int16_t> want, got;
        std::vector<Gf1Voice> mixedStates, keptStates;
        run(mixing, &want, mixedStates);
        Gf1Card copy = keeping, secondCopy = keeping, thirdCopy = keeping;
        std::vector<CardEvent> log;
        keeping.stopMixing(&log);
        run(keeping, nullptr, keptStates);
        copy.replay(log.data(), log.size(), &got);
        // Handed over in two parts, split before a render call, as a thread gets it.
        size_t split = log.size() / 2;
        while (split < log.size() && log[split].kind != CardEvent::render) ++split;
        std::vector<int16_t> inParts;
        secondCopy.replay(log.data(), split, &inParts);
        secondCopy.replay(log.data() + split, log.size() - split, &inParts);
        // The first part played without output, the second mixed: the second
        // part's samples, as long as no call was resampled (its output reads
        // the card frames of the call before).
        std::vector<int16_t> secondPart;
        thirdCopy.replay(log.data(), split, nullptr);
        thirdCopy.replay(log.data() + split, log.size() - split, &secondPart);
        if (keeping.resampledCalls() == 0) {
            ASSERT_LE(secondPart.size(), want.size());
            EXPECT_TRUE(std::equal(secondPart.begin(), secondPart.end(), want.end() - secondPart.size()))
                << "round " << round;
            EXPECT_GT(secondPart.size(), 0u);
        }

        expectSameVoices(mixedStates, keptStates, round);
        if (HasFatalFailure()) return;
        EXPECT_EQ(keeping.cardFramesMixed(), mixing.cardFramesMixed()) << "round " << round;
        ASSERT_EQ(got, want) << "round " << round;
        ASSERT_EQ(inParts, want) << "round " << round;
    }
}

TEST_F(CardMixTest, ACardThatKeptTimeOnlyMixesOnAsIfItHadMixedThroughout) {
    // Two cards alike under the changing interrupt: one mixes throughout, the
    // other only keeps time for a first part of the render calls. From then
    // on both make the same samples, with the same voices, to the bit; the
    // keeping card heard the same interrupts (the music's clock) meanwhile.
    int resampledRounds = 0;
    for (int round = 0; round < 20; ++round) {
        // Odd rounds stay at the output rate; even ones change the voice
        // count, and calls below it are mixed all the same while keeping time.
        changeVoiceCount = round % 2 == 0;
        startTimedVoices();
        Gf1Card mixing = card, keeping = card;
        const std::vector<uint32_t> sizes = callSizes();
        const size_t heardFrom = 1 + pick(38);

        auto run = [&](Gf1Card& c, bool keepFirst, std::vector<int16_t>& out, std::vector<Gf1Voice>& states) {
            setPortBlock(&c);
            c.setInterruptHandler(changingInterrupt);
            interruptRng.seed(static_cast<uint32_t>(round));
            for (size_t i = 0; i < sizes.size(); ++i) {
                c.keepTimeOnly(keepFirst && i < heardFrom);
                std::vector<int16_t> block(2 * sizes[i], 0x5A5A);
                c.render(block.data(), sizes[i]);
                if (i >= heardFrom) out.insert(out.end(), block.begin(), block.end());
                for (int v = 0; v < Gf1Card::voiceSlots; ++v) states.push_back(c.voice(v));
            }
            setPortBlock(&card);
        };
        std::vector<int16_t> want, got;
        std::vector<Gf1Voice> mixedStates, keptStates;
        run(mixing, false, want, mixedStates);
        run(keeping, true, got, keptStates);

        expectSameVoices(mixedStates, keptStates, round);
        if (HasFatalFailure()) return;
        EXPECT_EQ(keeping.cardFramesMixed(), mixing.cardFramesMixed()) << "round " << round;
        ASSERT_EQ(got, want) << "round " << round << ", heard from chunk " << heardFrom;
        if (keeping.resampledCalls() > 0) ++resampledRounds;
    }
    EXPECT_GT(resampledRounds, 0) << "no round went below the full rate";
}
}  // namespace

// The output stage's soft knee gives the integer formula's samples exactly:
// every level from the knee up to 2^22 above it, then a spread up to the
// largest the mix reaches, both signs.
TEST(CardMix, SoftKneeMatchesTheIntegerFormula) {
    std::vector<int32_t> levels;
    for (int32_t x = 0; x < 24576 + (1 << 22); ++x) levels.push_back(x);
    std::mt19937 random(7);
    for (int i = 0; i < 1 << 20; ++i) levels.push_back(static_cast<int32_t>(random() & 0x7FFFFFFF) >> (random() % 8));
    for (int32_t x : {INT32_MAX - 1, INT32_MAX / 2, (1 << 30) + 1}) levels.push_back(x);
    const size_t n = levels.size();
    for (size_t i = 0; i < n; ++i) levels.push_back(-levels[i]);
    std::vector<int16_t> out(levels.size());
    gf1mix::clipToOutput(levels.data(), out.data(), levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
        ASSERT_EQ(out[i], ReferenceCard::clip(levels[i])) << "level " << levels[i];
}
