// What the music player needs from the sound driver, as a table of routines.
// The player sits below the driver in the link order, so it cannot call the
// driver directly: the driver fills this table in soundInit, tests fill it with
// a recording stand-in. The defaults mean "no driver": not ready, nothing kept.
#pragma once
#include <cstdint>

// registerSample flags.
constexpr uint16_t sampleLooped = 1;  // bit 0: the voice loops from loopStart after lastByte
constexpr uint16_t sample16Bit = 4;   // bit 2 (player profile only): 16-bit little-endian
                                      // words; length, loopStart and lastByte count samples

struct CardHooks {
    // True once the driver is initialised; musicStart fails while it is false.
    bool (*soundReady)();
    // Marks all card memory free; called by musicStart before every load.
    void (*freeAllCardMemory)();
    // Hands one sample to the registry under its instrument number (1..2047).
    // source: unsigned sample data (8-bit, or 16-bit words with sample16Bit),
    // valid until the next musicStart; at least 32 bytes past the sample's end
    // are readable (the loader pads its copy of the module). Looped: loopStart =
    // loop begin, lastByte = loop end - 1 (lastByte < length is guaranteed).
    // Without loop: loopStart = lastByte = length. Returns false when the card
    // cannot take the sample (no room left); the loader then rejects the module.
    bool (*registerSample)(uint16_t slot, uint16_t flags, uint32_t length, const uint8_t* source,
                           uint32_t loopStart, uint32_t lastByte);
};

extern CardHooks cardHooks;

// The defaults: no driver.
CardHooks noCardHooks();
