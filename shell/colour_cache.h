// Nearest palette colour search, with a cache keyed by the RGB triple. The
// cache does not know which palette it was filled for: every user calls
// resetColourCache before its lookups against a new palette or entry count, and
// brackets them in the scratch discipline (the entries live in the high pool).
#pragma once
#include <cstdint>

// Allocates and empties the cache and fills the table of squares.
void initColourCache();
// Forgets every cached answer (the entries' memory is reclaimed with the user's scratch).
void resetColourCache();
// The index among palette entries 0..count-1 nearest to rgb (3 bytes, 0..63):
// the first exact match, else the last of the equally near.
uint8_t nearestColour(const uint8_t* rgb, const uint8_t* palette, uint32_t count);
