#include "music/song_length.h"

#include <unordered_set>

#include "music/player.h"

const char* songEndName(SongEnd end) {
    switch (end) {
        case SongEnd::endOfOrders: return "end";
        case SongEnd::loops: return "loop";
        case SongEnd::limit: return "limit";
        case SongEnd::notPlaying: return "silent";
    }
    return "?";
}

SongLength measureSong(uint64_t maxUnits) {
    SongLength length;
    if (!player.playing) return length;
    // One bit per (order, row) entered; pattern delays and pattern loops may
    // come back to a row, jumps may not.
    std::unordered_set<uint32_t> visited;  // order << 8 | row; a few thousand at most
    visited.reserve(4096);
    bool counting = false;
    uint64_t exactUnits = 0;  // exact ticks: 40-us units in 32.32
    uint32_t lastOrder = 0xFFFFFFFF, lastRow = 0;
    for (;;) {
        musicTick();
        length.ticks++;
        if (!player.playing) {
            length.end = SongEnd::endOfOrders;
            return length;
        }
        if (player.rowAdvanced) {  // the tick entered row `row`
            const uint32_t order = player.orderIndex, row = player.row;
            // A pattern delay plays its row again; that is not a revisit.
            const bool repeat = player.patternDelayArmed && order == lastOrder && row == lastRow;
            if (!repeat && player.patternLoopCount == 0) {
                if (!visited.insert(order << 8 | row).second) {
                    length.end = SongEnd::loops;
                    return length;
                }
            }
            lastOrder = order;
            lastRow = row;
            length.rows++;
            // The advance tick is the first tick of the row it enters (counter
            // `speed`, then 1 .. speed - 1): the time counts from the first one.
            counting = true;
        }
        if (counting) {
            if (musicProfile.exactTicks) {
                // Whole output samples a tick (music/player.h), in units kept to 2^-32.
                exactUnits += (uint64_t{exactTickSamples(player.tempo)} * 25000 << 32) / 44100;
                length.units = exactUnits >> 32;
            } else {
                length.units += player.tickLength;
            }
        }
        if (length.units > maxUnits) {
            length.end = SongEnd::limit;
            return length;
        }
    }
}
