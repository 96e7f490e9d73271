// Fuzz target: any bytes as a module, loaded under both profiles and played
// for a few thousand ticks. A rejected module must leave a stopped player.
#include <cstddef>
#include <cstdint>

#include "music/card_hooks.h"
#include "music/player.h"

namespace {
// A card that takes samples until 1 MiB is used, so "no room" is exercised too.
uint32_t roomLeft;
CardHooks fuzzCard() {
    return {
        [] { return true; },
        [] { roomLeft = 1u << 20; },
        [](uint16_t, uint16_t flags, uint32_t length, const uint8_t* source, uint32_t loopStart,
           uint32_t lastByte) {
            const uint64_t bytes = (flags & sample16Bit) ? 2ull * length : length;
            if (bytes > roomLeft) return false;
            roomLeft -= static_cast<uint32_t>(bytes);
            // Touch the first and the last byte (and the promised tail) as the card would.
            volatile uint8_t sink = source[0];
            sink = source[bytes - 1 + 8];
            (void)sink;
            if ((flags & sampleLooped) && !(loopStart <= lastByte && lastByte < length)) __builtin_trap();
            return true;
        },
    };
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cardHooks = fuzzCard();
    for (const PlayerProfile* profile : {&showProfile, &playerProfile}) {
        const uint8_t options = size & 1 ? musicLoopSong : 0;
        const bool ok = musicStart(data, size, options, *profile);
        if (!ok && player.playing) __builtin_trap();
        for (int i = 0; i < 4000; i++) {
            musicTick();
            if (player.tickLength == 0) __builtin_trap();
            for (const ChannelState& c : channelState)
                if (c.outputVolume > 64 || c.pan > 64) __builtin_trap();
        }
    }
    return 0;
}
