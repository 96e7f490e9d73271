// The show's length in frames, known before it runs: for the --video progress line.
#pragma once
#include <cstdint>

// Silent runs follow the soft clock (one row every 6 frames), so their length
// is exact. With music the song is run alone, without a card and in a copy of
// the process, up to the script's end marker; a few frames either way, since
// the card's timer and the script's reading of the position land on their own
// boundaries. Call it before any thread is started.
uint32_t expectedShowFrames(bool withMusic);
