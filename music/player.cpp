#include "music/player.h"

std::atomic<uint16_t> songOrder{65535};
std::atomic<uint8_t> songRow{0};

// The engine is not built yet.
bool musicStart(const uint8_t*, size_t, uint8_t) { return false; }
