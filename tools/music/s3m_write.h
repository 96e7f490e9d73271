// Writes a Song and its samples in the S3M layout the show's loader reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gus/card_memory.h"
#include "tools/music/instruments.h"
#include "tools/music/song.h"

namespace music {

// samples[i] and sampleNames[i] belong to instrument i + 1. Fails (with a
// message) when the module would not fit the layout or the card's memory.
bool writeS3m(const Song& song, const std::vector<Sample>& samples, const std::vector<std::string>& sampleNames,
              std::vector<uint8_t>& out, std::string& error);

// The card's memory the samples must fit: cardBlocks and cardBlocksFor, as the
// driver's allocator counts them.

}  // namespace music
