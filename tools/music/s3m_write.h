// Writes a Song and its samples in the S3M layout the show's loader reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/music/instruments.h"
#include "tools/music/song.h"

namespace music {

// samples[i] and sampleNames[i] belong to instrument i + 1. Fails (with a
// message) when the module would not fit the layout or the card's memory.
bool writeS3m(const Song& song, const std::vector<Sample>& samples, const std::vector<std::string>& sampleNames,
              std::vector<uint8_t>& out, std::string& error);

// Blocks of 32 bytes that the card's first-fit allocator reserves for a sample
// of this length: (length + 4 + 63) / 32, plus the one free block after it.
uint32_t cardBlocksFor(uint32_t length);
constexpr uint32_t kCardBlocks = 32767;  // usable card memory in 32-byte blocks

}  // namespace music
