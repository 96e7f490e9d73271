// The show's length in frames, known before it runs: for the --video progress line.
#pragma once
#include <cstdint>

// Silent runs follow the soft clock (one row every 6 frames), so their length
// is exact. With music the song is run alone, without a card, up to the
// script's end marker; a few frames either way, since the script's reading of
// the position lands on frame boundaries.
uint32_t expectedShowFrames(bool withMusic);
