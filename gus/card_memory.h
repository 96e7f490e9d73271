// Card memory and the sample registry: one slot per sample number. Card memory
// is handed out in 32-byte blocks, first fit, one free block between
// reservations; block 0 is never given out (silent voices loop over its zeros).
#pragma once
#include <array>
#include <cstdint>

constexpr int sampleSlots = 2048;
constexpr uint32_t cardBlocks = 32767;  // usable card memory in 32-byte blocks (just under 1 MiB)

// Bytes registerSample reserves for a sample of `length` samples `width` bytes
// wide (1, or 2 for 16-bit data): the sample and four samples more.
constexpr uint64_t cardBytesFor(uint64_t length, uint64_t width) { return (length + 4) * width; }
// Blocks a reservation of `size` bytes holds: its whole 32-byte blocks, plus one.
constexpr uint64_t reservedBlocks(uint64_t size) { return (size + 63) >> 5; }
// Of the card's cardBlocks, what an 8-bit sample of `length` bytes takes: its
// reservation and the free block first fit leaves before it. A module whose
// samples add up to more does not fit the card.
constexpr uint64_t cardBlocksFor(uint64_t length) { return reservedBlocks(cardBytesFor(length, 1)) + 1; }

// Player profile (loopContinuation): a looped sample on the card is followed
// by loopLead + loopTail samples of its loop's continuation, and its voice
// loops loopLead samples later than stored; loopLead copies of its first
// sample come before it. Both cover the interpolation's reach on either side.
constexpr uint32_t loopLead = 8, loopTail = 16;

struct CardBlockSlot {
    uint32_t startBlock = 0;  // card address of the sample's first byte / 32
    uint32_t endBlock = 0;    // exclusive end of the reservation, in blocks; 0 = slot free
};
using CardBlockTable = std::array<CardBlockSlot, sampleSlots>;

struct RegisteredSample {
    uint16_t sampleFlags = 0;              // sampleLooped, sample16Bit (music/card_hooks.h)
    const uint8_t* sampleSource = nullptr; // the sample data in program memory
    uint32_t sampleLength = 0;             // in samples (bytes for 8-bit data)
    uint32_t loopStart = 0;                // where the voice continues after lastByte
    uint32_t lastByte = 0;                 // last sample played before the jump back
};
using SampleRegistry = std::array<RegisteredSample, sampleSlots>;

extern CardBlockTable cardBlockTable;
extern SampleRegistry sampleRegistry;

// Reserves room for `size` bytes in the slot; false when no place is free or
// the slot does not exist (the slot is then left as it was).
bool allocCardMemory(uint32_t slot, uint64_t size);
void freeAllCardMemory();
// Stores the sample in the registry and, with the driver active, uploads it to
// card memory. False (nothing uploaded) for an empty sample, a slot outside
// 0..2047, a loop that ends beyond the sample, or no room on the card.
bool registerSample(uint32_t slot, uint16_t flags, uint32_t length, const uint8_t* source, uint32_t loopStart,
                    uint32_t lastByte);
// Writes the registered sample at card byte address `base`: sign-converted,
// then its last sample once more and five zero samples.
void uploadSample(uint32_t slot, uint32_t base);
