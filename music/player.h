// The playback engine's interface for the rest of the show.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// The published position: the row whose ticks have just finished. Written by
// the card's interrupt, read by the main loop.
extern std::atomic<uint16_t> songOrder;  // 65535 = before the first order
extern std::atomic<uint8_t> songRow;

bool musicStart(const uint8_t* module, size_t moduleSize, uint8_t options);
