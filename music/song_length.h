// The length of a song, found by running the engine tick by tick without a
// card, as the card's timer would (tick lengths in 40 us units).
#pragma once
#include <cstdint>

enum class SongEnd {
    endOfOrders,  // the order list ran out: the song stops
    loops,        // a jump came back to a row already played: the song would repeat
    limit,        // still running after maxUnits (a pathological module)
    notPlaying,   // nothing was started (no pattern in the order list)
};

struct SongLength {
    uint64_t units = 0;  // 40 us units from the first row advance to the end
    uint64_t rows = 0;   // rows played (a repeated or looped row counts each time)
    uint64_t ticks = 0;
    SongEnd end = SongEnd::notPlaying;
    double seconds() const { return units / 25000.0; }
};

// Runs the song that musicStart has just started until it ends. Stops at the
// first row that a jump or break enters a second time outside a pattern loop.
SongLength measureSong(uint64_t maxUnits = 25000ull * 3600 * 10);

const char* songEndName(SongEnd end);
