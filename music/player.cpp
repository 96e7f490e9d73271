#include "music/player.h"

#include "music/card_hooks.h"

// First cut of the interface; the engine follows.
std::atomic<uint16_t> songOrder{65535};
std::atomic<uint8_t> songRow{0};
std::atomic<uint16_t> songPattern{65535};
PlayerState player;
ChannelState channelState[musicChannels];
PlayerProfile musicProfile;
const PlayerProfile showProfile{14, false, false, false, false, false, false, false, false, true, false, false, false};
const PlayerProfile playerProfile{32, true, true, true, true, true, true, true, true, false, true, true, true};
CardHooks noCardHooks() {
    return {[] { return false; }, [] {},
            [](uint16_t, uint16_t, uint32_t, const uint8_t*, uint32_t, uint32_t) { return false; }};
}
CardHooks cardHooks = noCardHooks();
bool musicStart(const uint8_t*, size_t, uint8_t, const PlayerProfile&) { return false; }
const char* musicError() { return "the music engine is not built yet"; }
void musicTick() { player.tickLength = idleTickLength; }
bool sampleIs16Bit(uint16_t) { return false; }
