// Shared by the music tests: a recording stand-in for the card and helpers
// to start a module and step it tick by tick.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "module_writer.h"
#include "music/card_hooks.h"
#include "music/module_loader.h"
#include "music/player.h"

struct RegisteredSample {
    uint16_t slot, flags;
    uint32_t length;
    std::vector<uint8_t> bytes;  // the source's first `length` bytes (x2 for 16-bit)
    uint32_t loopStart, lastByte;
};

struct RecordingCard {
    static inline std::vector<RegisteredSample> samples;
    static inline int frees = 0;
    static inline bool ready = true;
    static inline uint32_t roomLeft = 0xFFFFFFFF;  // bytes the card still takes

    static void install() {
        samples.clear();
        frees = 0;
        ready = true;
        roomLeft = 0xFFFFFFFF;
        cardHooks = {
            [] { return ready; },
            [] { frees++; },
            [](uint16_t slot, uint16_t flags, uint32_t length, const uint8_t* source, uint32_t loopStart,
               uint32_t lastByte) {
                const uint32_t bytes = (flags & sample16Bit) ? 2 * length : length;
                if (bytes > roomLeft) return false;
                roomLeft -= bytes;
                samples.push_back({slot, flags, length, std::vector<uint8_t>(source, source + bytes),
                                   loopStart, lastByte});
                return true;
            },
        };
    }
};

class MusicTest : public ::testing::Test {
protected:
    std::vector<uint8_t> bytes;
    void SetUp() override { RecordingCard::install(); }
    void TearDown() override { cardHooks = noCardHooks(); }

    bool start(const TestModule& m, uint8_t options = 0, const PlayerProfile& profile = showProfile) {
        bytes = writeModule(m);
        return musicStart(bytes.data(), bytes.size(), options, profile);
    }
    // Runs ticks until the counter is 1 on `row` (the row's first tick), at most `limit` ticks.
    void runToRow(int order, int row, int limit = 100000) {
        for (int i = 0; i < limit; i++) {
            musicTick();
            if (player.orderIndex == order && player.row == row && player.tick == 1) return;
        }
        FAIL() << "row " << row << " of order " << order << " never reached";
    }
    static void ticks(int n) {
        for (int i = 0; i < n; i++) musicTick();
    }
};

// A cell helper: note (raw S3M byte) with instrument 1.
inline TestCell noteCell(int row, int channel, int note = 0x40, int command = -1, int parameter = 0,
                         int volume = -1) {
    return TestCell{row, channel, note, note >= 0 && note < 254 ? 1 : 0, volume, command, parameter};
}
inline TestCell commandCell(int row, int channel, int command, int parameter) {
    return TestCell{row, channel, -1, 0, -1, command, parameter};
}

// Runs n ticks and returns f() after each one.
template <class F>
auto afterEachTick(int n, F f) {
    std::vector<decltype(f())> out;
    for (int i = 0; i < n; i++) {
        musicTick();
        out.push_back(f());
    }
    return out;
}

// The driver's part: take the flags of a channel and clear every channel's.
inline uint16_t takeFlags(int channel) {
    const uint16_t f = channelState[channel].flags;
    for (ChannelState& c : channelState) c.flags = 0;
    return f;
}

constexpr int cmdA = 1, cmdB = 2, cmdC = 3, cmdD = 4, cmdE = 5, cmdF = 6, cmdG = 7, cmdH = 8,
              cmdI = 9, cmdJ = 10, cmdK = 11, cmdL = 12, cmdO = 15, cmdQ = 17, cmdR = 18, cmdS = 19,
              cmdT = 20, cmdU = 21, cmdV = 22, cmdX = 24;
