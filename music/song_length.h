// The length of a song, found by running the engine tick by tick without a
// card, as the card's timer would (tick lengths in 40 us units).
#pragma once
#include <cstdint>
#include <vector>

#include "music/player.h"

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

// A row of the song as it is first entered, and when (40 us units from the
// song's first row).
struct MappedRow {
    SongPlace place;
    uint64_t units = 0;
};

// Runs the song that musicStart has just started until it ends. Stops at the
// first row that a jump or break enters a second time outside a pattern loop.
// With `rows`, every row entered is appended to it in the order played, with
// the state that the rows before it left (for starting or seeking there).
SongLength measureSong(uint64_t maxUnits = 25000ull * 3600 * 10, std::vector<MappedRow>* rows = nullptr);

// The songs of the loaded module's order list: the first starts at order 0,
// and each 255 marker that more patterns follow starts another (trackers keep
// several songs in one file so). The order of each song's first entry.
std::vector<uint16_t> subsongStarts();

// The place where a song that starts at `order` begins: its first row, with
// the state that musicStart has just set (the header's speed, tempo and global
// volume).
SongPlace songStartPlace(uint16_t order);

const char* songEndName(SongEnd end);
