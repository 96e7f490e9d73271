// The driver's register sequences, against a recording port block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gus/card_memory.h"
#include "gus/device_select.h"
#include "gus/driver.h"
#include "music/card_hooks.h"
#include "music/player.h"
#include "recording_ports.h"
#include "tiny_s3m.h"

namespace {
// The expected log, written from the card's point of view.
struct Expected {
    std::vector<std::string> e;
    unsigned voice = 0;
    void add(const char* f, unsigned a, unsigned b = 0, unsigned c = 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, f, a, b, c);
        e.emplace_back(buf);
    }
    void select(unsigned v) { voice = v; }
    void r8(unsigned reg, unsigned v) { add("v%u r%02X=%02X", voice, reg, v); }
    void r16(unsigned reg, unsigned v) { add("v%u r%02X=%04X", voice, reg, v); }
    void out(unsigned off, unsigned v) { add("out 240+%03X=%02X", off, v); }
    void in(unsigned off) { add("in 240+%03X", off); }
    void rd(unsigned reg) { add("rd r%02X", reg); }
    void delay(int n = 1) {
        for (int i = 0; i < n; ++i) e.emplace_back("delay");
    }
    void address(unsigned highReg, uint32_t a) {
        r16(highReg, (a >> 7) & 0x1FFF);
        r16(highReg + 1, (a & 0x7F) << 9);
    }
};

class DriverTest : public ::testing::Test {
protected:
    RecordingPorts ports{0x240};
    PortBlock* previous = nullptr;
    void SetUp() override {
        gusPort = 0x240;
        gusIrq = 11;
        voiceCount = 14;
        previous = setPortBlock(&ports);
        player.playing = 0;
        for (auto& c : channelState) c = ChannelState{};
        for (auto& p : pendingVolume) p = 0;
    }
    void TearDown() override { setPortBlock(previous); }
};

TEST_F(DriverTest, ResetSequence) {
    gusReset();
    Expected x;
    x.r8(0x4C, 0);
    x.delay(5);
    x.r8(0x4C, 1);
    x.delay(5);
    x.out(0x100, 3);
    x.r8(0x41, 0);
    x.delay();
    x.r8(0x45, 0);
    x.delay();
    x.r8(0x49, 0);
    x.delay();
    x.r8(0x0E, 0xDF);
    for (int v = 31; v >= 0; --v) {
        x.select(v);
        x.r8(0x06, 0);
        x.r8(0x0D, 3);
        x.delay();
        x.r8(0x0D, 3);
        x.r16(0x09, 0x4E20);
        x.delay();
        x.r16(0x09, 0);
        x.r8(0x00, 2);
        x.delay();
        x.r8(0x00, 2);
    }
    x.r8(0x0E, 0xC0 + 13);
    x.in(0x006);
    x.rd(0x41);
    x.rd(0x49);
    x.rd(0x8F);
    x.r8(0x4C, 7);
    x.out(0x00F, 5);
    x.out(0x000, 0x0B);
    x.out(0x00B, 0);
    x.out(0x00F, 0);
    x.r8(0x44, 0);
    for (int a = 31; a >= 0; --a) {
        x.r16(0x43, a);
        x.out(0x107, 0);
    }
    for (int v = 31; v >= 0; --v) {
        x.select(v);
        x.address(0x0A, 0);
        x.address(0x02, 0);
        x.address(0x04, 4);
    }
    EXPECT_EQ(ports.log, x.e);
}

TEST_F(DriverTest, NoteStartStopsSetsAddressesAndRuns) {
    cardBlockTable[5].startBlock = 0x321;  // card address 0x6420
    sampleRegistry[5] = RegisteredSample{sampleLooped, nullptr, 1000, 200, 799};
    channelState[3].sample = 5;
    channelState[3].sampleOffset = 100;
    startVoice(3);
    Expected x;
    x.select(3);
    x.r8(0x00, 2);
    x.delay();
    x.address(0x0A, 0x6420 + 100);
    x.address(0x02, 0x6420 + 200);
    x.address(0x04, 0x6420 + 800);
    x.r8(0x00, 8);
    EXPECT_EQ(ports.log, x.e);
}

TEST_F(DriverTest, FrequencyWordIsRoundedAndWrittenTwice) {
    channelState[2].frequency = 8363;
    setVoiceFrequency(2);
    const unsigned word = (((8363u << 9) + 22050) / 44100) << 1;  // 194 -> 0x184
    Expected x;
    x.select(2);
    x.r8(0x00, 2);
    x.r16(0x01, word);
    x.delay();
    x.r16(0x01, word);
    x.r8(0x00, 8);
    EXPECT_EQ(ports.log, x.e);
}

TEST_F(DriverTest, PanMapping) {
    const struct {
        uint8_t pan, reg;
    } cases[] = {{0, 0}, {31, 7}, {32, 7}, {33, 8}, {64, 15}};
    for (auto c : cases) {
        ports.log.clear();
        channelState[1].pan = c.pan;
        setVoicePan(1);
        ASSERT_EQ(ports.log.size(), 1u);
        char want[32];
        std::snprintf(want, sizeof want, "v1 r0C=%02X", c.reg);
        EXPECT_EQ(ports.log[0], want) << "pan " << int(c.pan);
    }
}

TEST_F(DriverTest, RampDirectionFromTopBytes) {
    const struct {
        uint16_t current, target;
        std::vector<std::string> tail;  // after stop, read, rate
    } cases[] = {
        {0x4E20, 0xF120, {"v4 r08=F1", "v4 r07=4E", "v4 r0D=00"}},  // up
        {0xF120, 0x9720, {"v4 r08=F1", "v4 r07=97", "v4 r0D=40"}},  // down
        {0xF120, 0xF150, {}},                                       // equal top bytes: nothing starts
    };
    for (const auto& c : cases) {
        ports.log.clear();
        ports.volumeRead = c.current;
        rampVoiceVolume(4, c.target);
        std::vector<std::string> want = {"v4 r0D=02", "rd r89", "v4 r06=1F"};
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(ports.log, want) << std::hex << c.current << " -> " << c.target;
    }
}

TEST_F(DriverTest, HalfTickWritesTheExactPendingTarget) {
    // An equal-top-byte ramp started nothing; the next half tick still sets the level.
    ports.volumeRead = 0xF120;
    channelState[6].outputVolume = 64;
    channelState[6].flags = volumeChanged;
    tickAccumulator = 10;
    player.tickLength = 400;
    gusTimerInterrupt();  // full tick: ramp towards 0xF120, pending
    EXPECT_EQ(pendingVolume[6], 0xF120);
    ports.log.clear();
    tickAccumulator = 250;  // 150 after the interrupt: below 400 / 2
    halfTickDone = 0;
    gusTimerInterrupt();
    EXPECT_EQ(halfTickDone, 1);
    EXPECT_EQ(pendingVolume[6], 0);
    std::vector<std::string> want = {"v6 r0D=02", "v6 r09=F120"};
    auto at = std::search(ports.log.begin(), ports.log.end(), want.begin(), want.end());
    EXPECT_NE(at, ports.log.end());
}

TEST_F(DriverTest, TimerInterruptAcknowledgesAndEndsTheInterrupt) {
    for (uint8_t irq : {7, 11}) {
        gusIrq = irq;
        ports.log.clear();
        tickAccumulator = 10000;  // neither tick is due
        halfTickDone = 1;
        gusTimerInterrupt();
        std::vector<std::string> want = {"in 240+006", "v0 r45=00", "v0 r45=04", "out 240+008=04", "out 240+009=01",
                                         "eoi 20"};
        if (irq > 7) want.push_back("eoi A0");
        EXPECT_EQ(ports.log, want) << "irq " << int(irq);
        EXPECT_EQ(tickAccumulator, 9900);
    }
}

TEST_F(DriverTest, NoteCutFadesAtHalfTickAndParksAtFullTick) {
    ChannelState& c = channelState[2];
    c.frequency = 0;
    c.flags = frequencyChanged;
    ports.volumeRead = 0xE000;
    player.tickLength = 400;
    tickAccumulator = 250;
    halfTickDone = 0;
    gusTimerInterrupt();  // half tick
    EXPECT_EQ(pendingVolume[2], silentVolume);
    std::vector<std::string> fade = {"v2 r0D=02", "rd r89", "v2 r06=1F", "v2 r08=E0", "v2 r07=4E", "v2 r0D=40"};
    EXPECT_NE(std::search(ports.log.begin(), ports.log.end(), fade.begin(), fade.end()), ports.log.end());

    ports.log.clear();
    tickAccumulator = 50;  // the full tick
    gusTimerInterrupt();
    Expected x;
    x.select(2);
    x.address(0x0A, 0);
    x.address(0x02, 0);
    x.address(0x04, 4);
    EXPECT_NE(std::search(ports.log.begin(), ports.log.end(), x.e.begin(), x.e.end()), ports.log.end());
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(tickAccumulator, -50 + 400);
}

TEST_F(DriverTest, ChannelsBeyondTheVoicesAreNeverProgrammed) {
    channelState[14].flags = keyOn | frequencyChanged | volumeChanged | panChanged;
    channelState[14].frequency = 8363;
    tickAccumulator = 50;
    gusTimerInterrupt();
    for (const std::string& s : ports.log) EXPECT_NE(s.rfind("v14 ", 0), 0u) << s;
    EXPECT_NE(channelState[14].flags, 0);
}

TEST_F(DriverTest, FullTicksAtTempo133AreFourOrFiveInterruptsApart) {
    CardHooks saved = cardHooks;
    cardHooks = {[] { return true; }, [] {},
                 [](uint16_t, uint16_t, uint32_t, const uint8_t*, uint32_t, uint32_t) { return true; }};
    TinyInstrument ins;
    ins.data.assign(64, 0x80);
    std::vector<uint8_t> module = tinyS3m(6, 133, 1, {ins}, {{TinyCell{0, 0, 0x40, 1}}});
    ASSERT_TRUE(musicStart(module.data(), module.size(), musicLoopSong, showProfile)) << musicError();
    tickAccumulator = 1;
    halfTickDone = 0;
    std::vector<int> fullTicks;
    for (int i = 0; i < 4690; ++i) {
        int32_t before = tickAccumulator;
        gusTimerInterrupt();
        if (tickAccumulator > before) fullTicks.push_back(i);
    }
    cardHooks = saved;
    ASSERT_GT(fullTicks.size(), 900u);
    EXPECT_EQ(player.tickLength, 469);
    for (size_t i = 2; i < fullTicks.size(); ++i) {
        int gap = fullTicks[i] - fullTicks[i - 1];
        EXPECT_TRUE(gap == 4 || gap == 5) << "gap " << gap << " at " << i;
    }
    // 469 units on a 100-unit grid: the mean gap is 4.69 interrupts, 18.76 ms.
    double mean = double(fullTicks.back() - fullTicks[1]) / double(fullTicks.size() - 2);
    EXPECT_NEAR(mean * 4.0, 18.76, 0.01);
}
}  // namespace
